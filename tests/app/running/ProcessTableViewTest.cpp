// The processes table repaints only the rows a reading shifts: a row that
// comes, goes or moves below the rows in view repaints none of them, and one
// that moves among them repaints the rows between its old place and its new
// one, not the whole view. The view takes this over from connections that
// Qt's own table makes and that it finds by name, so a Qt whose names differ
// shows here as whole repaints.
#include "running/ProcessTableModel.hpp"
#include "running/ProcessTableView.hpp"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTest>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

using namespace tolvane;

namespace {

constexpr uint64_t MiB = 1048576;

// Notes the rows it paints, and how often it painted the first cell.
class PaintedRows final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        rows.insert(index.row());
        if (index.row() == 0 && index.column() == 0) ++firstCell;
        QStyledItemDelegate::paint(painter, option, index);
    }
    mutable std::set<int> rows;
    mutable int firstCell = 0;
};

ProcessRow made(int32_t pid, uint64_t bytes) {
    ProcessRow r;
    r.id = std::to_string(pid) + "@1";
    r.pid = pid;
    r.name = "p" + std::to_string(pid);
    r.footprint = bytes;
    return r;
}

} // namespace

class ProcessTableViewTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void repaintsOnlyTheShiftedRows() {
        ProcessTableModel model; // the largest first
        ProcessTableView view([] {}, nullptr);
        view.setModel(&model);
        view.repaintOnlyShiftedRows();
        view.verticalHeader()->hide();
        view.verticalHeader()->setDefaultSectionSize(24);
        auto* painted = new PaintedRows(&view);
        view.setItemDelegate(painted);
        std::vector<ProcessRow> rows;
        for (int32_t i = 0; i < 60; ++i) rows.push_back(made(1000 + i, uint64_t(600 - i) * MiB));
        model.setRows(rows);
        view.resize(500, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const int lastInView = view.rowAt(view.viewport()->height() - 1);
        QVERIFY(lastInView >= 5 && lastInView < 20);
        QTRY_VERIFY(painted->rows.count(lastInView));

        // The rows painted for a change: the first cell is asked to be
        // repainted twice after it, and whatever the change asked to be
        // repainted is painted with the first or, if it waited for the event
        // loop, by the second.
        const auto paintedFor = [&](const std::function<void()>& change) {
            painted->rows.clear();
            change();
            for (int round = 0; round < 2; ++round) {
                const int before = painted->firstCell;
                view.viewport()->update(view.visualRect(model.index(0, 0)));
                if (!QTest::qWaitFor([&] { return painted->firstCell > before; })) return std::set<int>{-1};
            }
            std::set<int> shifted = painted->rows;
            shifted.erase(0);
            return shifted;
        };
        const auto at = [&](int32_t pid) {
            return std::find_if(rows.begin(), rows.end(), [pid](const ProcessRow& r) { return r.pid == pid; });
        };
        const auto shownSize = [&](int row) { return *model.rows()[size_t(row)].footprint; };
        const struct {
            const char* what;
            std::function<void()> change;
            std::set<int> painted;
        } steps[] = {
            {"a row below the view moves further down", [&] { at(1040)->footprint = shownSize(50) - 1; }, {}},
            {"a row comes in below the view", [&] { rows.push_back(made(2000, shownSize(45) - 1)); }, {}},
            {"a row below the view ends", [&] { rows.erase(at(1030)); }, {}},
            {"a row in view moves down one place", [&] { at(1002)->footprint = shownSize(3) - 1; }, {2, 3}},
        };
        for (const auto& step : steps) {
            const std::set<int> shifted = paintedFor([&] {
                step.change();
                model.setRows(rows);
            });
            QStringList names;
            for (int r : shifted) names << QString::number(r);
            QVERIFY2(shifted == step.painted,
                     qPrintable(QString("%1: rows %2 repainted").arg(step.what, names.join(", "))));
        }
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(ProcessTableViewTest)
#include "ProcessTableViewTest.moc"
