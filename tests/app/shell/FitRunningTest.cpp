// The dev servers and processes pages fit the window at the least (720×480)
// and the default size (980×680), in Vietnamese and English, light and dark,
// with the pointer over each of their rows in turn (see
// support/FitWindow.hpp). The processes page fits with the pointer resting
// over its table as the first reading comes in, and the dev servers' kinds and
// statuses show whole in a window narrowed to the least.
#include "support/FitWindow.hpp"

#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>

using namespace tolvane;

namespace {

// The dev servers' kinds that are not shown whole (on two lines is whole), and
// the statuses that are not though two lines of their column hold their words.
QStringList devServerCuts(QWidget* page) {
    auto* table = page->findChild<QTableWidget*>("devServersTable");
    if (!table || table->rowCount() == 0) return {QStringLiteral("no dev servers shown")};
    const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    // The cell's text and whether all of it is drawn: an item cell as its
    // delegate draws it in the cell, a cell widget's labels as they are laid out.
    const auto shown = [&](int row, int column) -> std::pair<QString, bool> {
        const QModelIndex index = table->model()->index(row, column);
        const QRect cell = table->visualRect(index);
        if (QWidget* widget = table->cellWidget(row, column)) {
            QStringList texts;
            bool whole = true;
            QList<QLabel*> labels = widget->findChildren<QLabel*>();
            if (auto* own = qobject_cast<QLabel*>(widget)) labels.prepend(own);
            for (QLabel* label : labels) {
                const QFontMetrics metrics(label->font());
                const int room = label->contentsRect().width();
                texts << label->text();
                if (!label->wordWrap()) whole &= metrics.horizontalAdvance(label->text()) <= room;
                else whole &= label->heightForWidth(label->width()) <= label->height();
                for (const QString& word : label->text().split(QLatin1Char(' ')))
                    whole &= metrics.horizontalAdvance(word) <= room;
            }
            return {texts.join(QLatin1Char(' ')), whole && cell.width() >= widget->width()};
        }
        QStyleOptionViewItem option;
        option.initFrom(table->viewport());
        option.font = table->font();
        option.fontMetrics = QFontMetrics(option.font);
        option.rect = cell;
        if (table->wordWrap()) option.features |= QStyleOptionViewItem::WrapText;
        const QSize needs = table->itemDelegateForIndex(index)->sizeHint(option, index);
        return {index.data().toString(), needs.width() <= cell.width() && needs.height() <= cell.height()};
    };
    // Whether two lines of `width` hold `text`, each word whole.
    const auto twoLines = [&](const QString& text, int width) {
        QTextLayout layout(text, table->font());
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(wrap);
        layout.beginLayout();
        int lines = 0;
        bool fits = true;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++lines) {
            line.setLineWidth(width);
            fits &= line.naturalTextWidth() <= width;
        }
        layout.endLayout();
        return fits && lines <= 2;
    };
    QStringList found;
    bool python = false;
    for (int r = 0; r < table->rowCount(); ++r) {
        const auto [kind, wholeKind] = shown(r, 1);
        python |= kind == QLatin1String("Python http.server");
        if (!wholeKind) found << QStringLiteral("the kind \"%1\" is cut (%2 px)").arg(kind).arg(table->columnWidth(1));
        const auto [status, wholeStatus] = shown(r, 5);
        if (!wholeStatus && twoLines(status, table->columnWidth(5) - 2 * margin))
            found << QStringLiteral("the status \"%1\" is cut (%2 px)").arg(status).arg(table->columnWidth(5));
    }
    if (!python) found << QStringLiteral("no Python http.server among the servers");
    return found;
}

} // namespace

class FitRunningTest : public QObject {
    Q_OBJECT
    fittest::FitWindow fit_;

  private Q_SLOTS:
    void init() { fit_.clearFaults(); }
    void initTestCase() { fit_.start(); }
    void cleanupTestCase() { fit_.stop(); }

    void everyViewFits() { fit_.everyViewFits({Page::devServers, Page::processes}); }

    // The dev servers, a Python http.server among them: every kind shows
    // whole, on two lines where the row is short of room, and so does every
    // status whose words two lines of its column hold.
    void devServerKindsFit() {
        fit_.narrowed(
            Page::devServers, "devServers-kinds",
            [this] { QTRY_VERIFY_WITH_TIMEOUT(fit_.monitor().processesAge().has_value(), 20000); }, devServerCuts);
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(FitRunningTest)
#include "FitRunningTest.moc"
