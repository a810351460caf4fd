// The columns of a table whose rows follow readings (the processes table:
// rows move, come and go rather than the table starting afresh) stay as wide
// as their widest cell asks after the widest row moves, after other rows move
// past it, after it narrows, and after it leaves.
#include "running/ProcessTableModel.hpp"
#include "widgets/TableColumns.hpp"

#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <functional>
#include <vector>

using namespace tolvane;

namespace {

ProcessRow made(int32_t pid, uint64_t mib, std::string item = "Node") {
    ProcessRow r;
    r.id = std::to_string(pid) + "@1";
    r.pid = pid;
    r.name = "p" + std::to_string(pid);
    r.kind = {WorkCategory::otherDev, std::move(item)};
    r.footprint = mib * 1048576;
    return r;
}

} // namespace

class TableColumnsReadingsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void columnsFollowTheWidestCellAsRowsMove() {
        ProcessTableModel model; // the largest first
        std::vector<ProcessRow> rows;
        for (int32_t i = 0; i < 12; ++i) rows.push_back(made(100 + i, uint64_t(500 - 10 * i)));
        const std::string wide = "a kind much wider than any other of the table";
        rows[8].kind.item = wide;
        model.setRows(rows);
        QTableView table;
        table.setModel(&model);
        table.verticalHeader()->setDefaultSectionSize(24);
        new TableColumns(&table, ProcessTableModel::name, {ProcessTableModel::group});
        // Wide and tall enough for every row and every column whole.
        table.resize(1600, 24 * 20);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        const auto at = [&](int32_t pid) {
            return std::find_if(rows.begin(), rows.end(), [pid](const ProcessRow& r) { return r.pid == pid; });
        };
        const std::vector<std::pair<const char*, std::function<void()>>> steps = {
            {"as first shown", [] {}},
            {"the widest moves to the top", [&] { at(108)->footprint = 900ull * 1048576; }},
            {"other rows move past it", [&] { at(110)->footprint = at(111)->footprint = 950ull * 1048576; }},
            {"the widest leaves", [&] { rows.erase(at(108)); }},
            {"a wide row comes in at the bottom", [&] { rows.push_back(made(200, 1, wide)); }},
            {"it moves to the middle", [&] { at(200)->footprint = 455ull * 1048576; }},
            {"it narrows", [&] { at(200)->kind.item = "Bun"; }},
        };
        QHeaderView* header = table.horizontalHeader();
        for (const auto& [what, step] : steps) {
            step();
            model.setRows(rows);
            for (int c = ProcessTableModel::group; c < ProcessTableModel::columnCount_; ++c) {
                const int expected = std::max({header->sectionSizeHint(c), 48, TableColumns::wantedWidth(&table, c)});
                QTRY_VERIFY2_WITH_TIMEOUT(table.columnWidth(c) == expected,
                                          qPrintable(QString("%1: column %2 is %3, not %4")
                                                         .arg(what)
                                                         .arg(c)
                                                         .arg(table.columnWidth(c))
                                                         .arg(expected)),
                                          2000);
            }
        }
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(TableColumnsReadingsTest)
#include "TableColumnsReadingsTest.moc"
