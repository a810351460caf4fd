// How a table's width is shared out (spare width to one column; a short row
// cuts the widest cut columns first, never below their floor), and a real
// table: a cell cut at its column's width shows its whole text as a tooltip,
// a whole one keeps its own; a one-line label cut the same way.
#include "widgets/TableColumns.hpp"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>
#include <QtMath>

#include <functional>
#include <vector>

using namespace tolvane;

// Tests column sizing first as plain arithmetic on integer lists, then on live tables. The static
// widths() takes wanted widths, floors, cut flags and the room, and widths_data() feeds it one
// case after another. The table tests attach a TableColumns to a QTableWidget, show it, wait until
// it is exposed so that there is a real viewport to measure, and then compare the columns with the
// header's hint and with wantedWidth(). The last test does the same for ElidedLabel, which has to
// switch between cut and whole text as it is resized. Each test builds its own widgets, so none
// depends on another having run.
class TableColumnsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Qt Test pairs this with widths() by the _data suffix and runs that slot once per row. The
    // column names and types declared here must match the QFETCH lines there, as a mismatch shows
    // only at run time.
    void widths_data() {
        QTest::addColumn<QList<int>>("wanted");
        QTest::addColumn<QList<int>>("floor");
        // Flags are 0 or 1 in a QList<int>; widths() below turns them into the vector<bool> that
        // the function takes.
        QTest::addColumn<QList<int>>("cut");
        QTest::addColumn<int>("room");
        QTest::addColumn<QList<int>>("expected");
        // Column 0 is the spare one in every row.
        QTest::newRow("room left goes to the spare column") << QList<int>{100, 50, 60} << QList<int>{80, 50, 60}
                                                            << QList<int>{1, 0, 0} << 300 << QList<int>{190, 50, 60};
        // 100 + 50 + 60 is exactly the 210 of room, so nothing is cut even though two columns
        // could be, and nothing is left to hand out.
        QTest::newRow("exactly wide enough") << QList<int>{100, 50, 60} << QList<int>{80, 50, 60} << QList<int>{1, 1, 0}
                                             << 210 << QList<int>{100, 50, 60};
        // The columns want 480 and have 300, so 180 must go. Column 0 loses all of it, from 300 to
        // 120, and only then is it level with column 1; one more pixel short and the two would
        // shrink together.
        QTest::newRow("the widest give way alike") << QList<int>{300, 120, 60} << QList<int>{80, 60, 60}
                                                   << QList<int>{1, 1, 0} << 300 << QList<int>{120, 120, 60};
        // Here 160 must go. Column 0 drops from 300 to 140 and is still wider than 50, so column 1
        // loses nothing although its floor of 40 would allow it.
        QTest::newRow("a short cut column stays whole") << QList<int>{300, 50, 60} << QList<int>{80, 40, 60}
                                                        << QList<int>{1, 1, 0} << 250 << QList<int>{140, 50, 60};
        // The row is 230 too wide, but only column 0 may give way and its floor stops it after
        // 220. The result adds up to 260, 10 more than the room, rather than taking the rest from
        // column 1.
        QTest::newRow("a column that may not be cut stays whole")
            << QList<int>{300, 120, 60} << QList<int>{80, 60, 60} << QList<int>{1, 0, 0} << 250
            << QList<int>{80, 120, 60};
        // The floors alone add up to 290 against 250 of room, so both cut columns stop at their
        // floors and the 40 left over stay as overflow.
        QTest::newRow("never below the floor: the row scrolls")
            << QList<int>{300, 200, 60} << QList<int>{80, 150, 60} << QList<int>{1, 1, 0} << 250
            << QList<int>{80, 150, 60};
        // 201 wanted in 151 means an even share of 75.5. Both get 75 and the remaining pixel goes
        // to column 0, so the sum is still exactly 151.
        QTest::newRow("an odd pixel goes to the spare column")
            << QList<int>{100, 101} << QList<int>{10, 10} << QList<int>{1, 1} << 151 << QList<int>{76, 75};
    }
    void widths() {
        QFETCH(QList<int>, wanted);
        QFETCH(QList<int>, floor);
        QFETCH(QList<int>, cut);
        QFETCH(int, room);
        QFETCH(QList<int>, expected);
        std::vector<bool> cuts;
        for (int c : cut) cuts.push_back(c != 0);
        // The 0 is the index of the spare column. The result goes back into a QList so that a
        // failing QCOMPARE can tell which index differs.
        const std::vector<int> out =
            TableColumns::widths({wanted.begin(), wanted.end()}, {floor.begin(), floor.end()}, cuts, 0, room);
        QCOMPARE(QList<int>(out.begin(), out.end()), expected);
    }

    void aCutCellShowsItsWholeText() {
        QTableWidget table(2, 3);
        table.setHorizontalHeaderLabels({"Name", "Kind", "RAM"});
        // The 25 characters repeated 6 times make 150, far more than a table 420 pixels wide can
        // show beside two other columns.
        const QString longName = QString("a-very-long-process-name-").repeated(6);
        table.setItem(0, 0, new QTableWidgetItem(longName));
        table.setItem(1, 0, new QTableWidgetItem("short"));
        // This cell is short enough to stay whole, so it shows that a tooltip set on the item
        // survives when there is no cut text to show.
        auto* own = new QTableWidgetItem("node");
        own->setToolTip("its own tooltip");
        table.setItem(1, 1, own);
        table.setItem(0, 1, new QTableWidgetItem("Python http.server"));
        table.setItem(0, 2, new QTableWidgetItem("1,2 GB"));
        auto* columns = new TableColumns(&table, 0, {1});
        table.resize(420, 200);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        // Calling fit() directly lets the plain checks below run at once. The later resize has no
        // such call and therefore has to be polled for.
        columns->fit();
        QHeaderView* header = table.horizontalHeader();
        // The header's own hint is a lower limit too: even the column that gives way keeps its
        // title readable.
        for (int c = 0; c < 3; ++c) QVERIFY(table.columnWidth(c) >= header->sectionSizeHint(c));
        // The kind and the amount are whole; the long name gives way.
        QVERIFY(table.columnWidth(1) >= TableColumns::wantedWidth(&table, 1));
        QVERIFY(table.columnWidth(2) >= TableColumns::wantedWidth(&table, 2));
        QVERIFY(columns->elided(table.model()->index(0, 0)));
        // These are the other filled cells; (1,2) has no item. The first entry spells out
        // std::pair so that the list's type can be deduced, which lets the rest be bare braces.
        for (auto [r, c] : {std::pair{1, 0}, {0, 1}, {1, 1}, {0, 2}})
            QVERIFY2(!columns->elided(table.model()->index(r, c)), qPrintable(QString("%1,%2").arg(r).arg(c)));
        // The sections fill the viewport exactly: the cut name leaves neither a gap at the right
        // nor anything to scroll to.
        QCOMPARE(header->length(), table.viewport()->width());

        // Sends the tooltip event straight to the viewport, so no real pointer or hover delay is
        // needed. The old tip is dismissed first so that it is not taken for the new answer, and
        // an empty string means that no tip came up.
        auto tipOver = [&](int r, int c) {
            QToolTip::hideText();
            const QRect cell = table.visualRect(table.model()->index(r, c));
            // Item views look up the cell from the viewport's own coordinates, while the tip is
            // placed by the global ones, so both are passed.
            QHelpEvent help(QEvent::ToolTip, cell.center(), table.viewport()->mapToGlobal(cell.center()));
            QApplication::sendEvent(table.viewport(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(tipOver(0, 0), longName);
        QCOMPARE(tipOver(1, 1), "its own tooltip");

        // Wide enough, the name is whole and takes the spare width.
        table.resize(1800, 200);
        // Layout after a resize may come through later events, hence the polling. The width check
        // after it relies on this line having waited.
        QTRY_VERIFY(!columns->elided(table.model()->index(0, 0)));
        QVERIFY(table.columnWidth(0) > TableColumns::wantedWidth(&table, 0));
    }

    // Cells measured once are measured again only when they change: after
    // every kind of change each column is still exactly as wide as its
    // widest cell asks, narrower ones included.
    void columnsFollowTheirCellsAsTheyChange() {
        QTableWidget table(3, 3);
        table.setHorizontalHeaderLabels({"Name", "Kind", "RAM"});
        // The text depends on the row alone, so all three columns start out with the same content.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) table.setItem(r, c, new QTableWidgetItem(QString("cell %1").arg(r)));
        // fit() is not called anywhere in this test: the columns have to notice each change on
        // their own.
        new TableColumns(&table, 0, {1});
        table.resize(1600, 300);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        const QString wide = "a much wider text than any other cell";
        // The steps run in order on one table and each starts from what the last one left, so they
        // cannot be reordered or dropped singly.
        const std::vector<std::pair<const char*, std::function<void()>>> steps = {
            {"widen a cell", [&] { table.item(1, 1)->setText(wide); }},
            {"narrow the widest", [&] { table.item(1, 1)->setText("x"); }},
            {"insert a wide row",
             [&] {
                 // The new row at the top pushes the measured rows down by one, and only its
                 // column 2 gets an item; its other cells stay empty. A width remembered by row
                 // number would now belong to the wrong row.
                 table.insertRow(0);
                 table.setItem(0, 2, new QTableWidgetItem(wide + wide));
             }},
            {"remove it", [&] { table.removeRow(0); }},
            {"widen, then sort",
             [&] {
                 table.item(2, 1)->setText(wide);
                 // Column 1 holds "cell 0", "x" and the wide text, which starts with "a", so
                 // sorting takes the wide cell from row 2 to row 0. That is why the next step
                 // finds it by its text and not by its row.
                 table.sortItems(1);
             }},
            {"narrow after the sort",
             [&] { table.item(table.row(table.findItems(wide, Qt::MatchExactly).front()), 1)->setText("y"); }},
        };
        QHeaderView* header = table.horizontalHeader();
        for (const auto& [what, step] : steps) {
            step();
            // Column 0 is left out because it takes the spare width and so is wider than its cells
            // ask.
            for (int c = 1; c < 3; ++c) {
                // The largest of three wins: with a header hint of 40 and cells asking for 30, the
                // column would be 48 wide.
                const int expected = std::max({header->sectionSizeHint(c), 48, TableColumns::wantedWidth(&table, c)});
                // The refit may come after the step returns, so this polls for up to two seconds.
                // It asks for equality, since a column that never shrinks back would pass a check
                // for "at least".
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

    void aCutLabelShowsItsWholeText() {
        const QString whole = "python3 -m http.server 8000 --bind 127.0.0.1 --directory /srv/site";
        ElidedLabel label(whole, Theme::TextStyle::body, "secondaryText");
        // The text's advance can be fractional. Rounding it down would leave the label a fraction
        // too narrow for its own text and cut it at its preferred size.
        QCOMPARE(label.sizeHint().width(), qCeil(QFontMetricsF(label.font()).horizontalAdvance(whole)));
        // A small minimum is what lets a layout squeeze the label; with the full width as minimum
        // it would never be cut.
        QVERIFY(label.minimumSizeHint().width() < 40);
        label.show();
        label.resize(120, label.sizeHint().height());
        // U+2026 is the single ellipsis character. text() gives what is drawn, while wholeText()
        // below still gives the full string.
        QVERIFY(label.text().endsWith(QChar(0x2026)));
        QVERIFY(label.fontMetrics().horizontalAdvance(label.text()) <= 120);
        QCOMPARE(label.toolTip(), whole);
        QCOMPARE(label.wholeText(), whole);
        // sizeHint() has to follow the whole text even while a cut one is shown; otherwise the
        // label could not grow back. Once whole, it also drops the tooltip.
        label.resize(label.sizeHint());
        QCOMPARE(label.text(), whole);
        QVERIFY(label.toolTip().isEmpty());
    }
};

#include "support/AppTestMain.hpp"
// The Q_OBJECT class is defined in a .cpp, so its generated moc code is included below, after the
// class is complete.
TOLVANE_TEST_MAIN(TableColumnsTest)
#include "TableColumnsTest.moc"
