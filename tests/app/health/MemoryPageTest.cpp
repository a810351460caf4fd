// The memory page: the status column's rules (idle Claude Code sessions, the
// wait for a whole idle time, virtual machines, ordinary items), the Claude
// group open at first, a click anywhere on a group row toggling it, an open
// group that vanishes and comes back still open, and pictures.
#include "support/PagesTestSupport.hpp"

#include "health/MemoryPage.hpp"
#include "processes/ProcessClassifier.hpp"

#include <QLabel>

using namespace tolvane;
using namespace tolvane::pagestest;

namespace {

constexpr TimePoint t0 = 5'000'000;

ItemUsage item(WorkCategory group, const std::string& name, double cpu = 0, TimePoint lastActive = t0) {
    ItemUsage i;
    i.group = group;
    i.name = name;
    i.cpu = cpu;
    i.lastActive = lastActive;
    i.earliestStart = t0 - 7200;
    i.footprint = 300 * MiB;
    return i;
}

ClaudeCodeSession session(TimePoint lastActive) {
    ClaudeCodeSession s;
    s.lastActive = lastActive;
    s.footprint = 400 * MiB;
    return s;
}

GroupUsage group(WorkCategory category, std::vector<ItemUsage> items) {
    GroupUsage g;
    g.group = category;
    g.items = std::move(items);
    for (const auto& i : g.items) g.footprint += i.footprint;
    g.processCount = 4;
    return g;
}

} // namespace

class MemoryPageTest : public QObject {
    Q_OBJECT
    Harness h_;

    QWidget* groupRow(QWidget& page, WorkCategory category) {
        for (auto* row : page.findChildren<QWidget*>("memoryGroup"))
            if (row->isVisibleTo(&page) && row->property("group").toInt() == int(category)) return row;
        return nullptr;
    }

  private Q_SLOTS:
    void initTestCase() { h_.make(); }

    void statusColumn() {
        const auto code = item(WorkCategory::claude, ItemName::claudeCode());
        QVERIFY(MemoryPage::isClaudeCode(code));
        QVERIFY(!MemoryPage::isClaudeCode(item(WorkCategory::other, ItemName::claudeCode())));
        const TimePoint now = t0 + 40 * 60;
        using Cell = MemoryPage::Cell;
        // Idle 31 and 45 minutes (and exactly 30) count.
        QCOMPARE(MemoryPage::status(code, true, {session(now - 31 * 60), session(now - 45 * 60), session(now - 60)}, 30,
                                    t0, now),
                 (Cell{"2 rảnh", "orange"}));
        QCOMPARE(MemoryPage::status(code, true, {session(now - 30 * 60)}, 30, t0, now).text, QString("1 rảnh"));
        QCOMPARE(MemoryPage::status(code, true, {session(now)}, 30, now - 10 * 60, now),
                 (Cell{"Chờ đủ 30 ph", "secondaryText"}));
        QCOMPARE(MemoryPage::status(code, true, {}, 30, t0, now), (Cell{"Không có phiên rảnh", "secondaryText"}));
        // Virtual machines show their running time whatever their CPU.
        const auto vm =
            MemoryPage::status(item(WorkCategory::docker, ItemName::dockerVM(), 80), false, {}, 30, t0, now);
        QVERIFY(vm.text.startsWith("Chạy "));
        QCOMPARE(vm.colour, std::string("secondaryText"));
        // Ordinary items follow the monitor's activity rule; still watching is "-".
        QCOMPARE(MemoryPage::status(item(WorkCategory::other, "x", 0, now), false, {}, 30, now - 5, now),
                 (Cell{"-", "tertiaryText"}));
        QCOMPARE(MemoryPage::status(item(WorkCategory::other, "x", 5, now), false, {}, 30, t0, now).colour,
                 std::string("green"));
    }

    void groupsOpenCloseAndComeBackOpen() {
        h_.snapshot->groups = {
            group(WorkCategory::claude, {item(WorkCategory::claude, ItemName::claudeCode())}),
            group(WorkCategory::docker, {item(WorkCategory::docker, ItemName::dockerVM())}),
            group(WorkCategory::other, {item(WorkCategory::other, "node"), item(WorkCategory::other, "python")})};
        h_.snapshot->sessions = {session(start - 7200), session(start)};
        h_.analyse();
        QTRY_VERIFY(h_.monitor->budget().has_value());
        MemoryPage page(*h_.monitor);
        page.resize(820, 760);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY(groupRow(page, WorkCategory::docker));
        QCOMPARE(page.expanded(), std::set<WorkCategory>{WorkCategory::claude});
        auto visibleItems = [&] {
            int n = 0;
            for (auto* w : page.findChildren<QWidget*>("memoryItem")) n += w->isVisibleTo(&page);
            return n;
        };
        QTRY_COMPARE(visibleItems(), 1);
        // The far end of the row toggles too.
        QWidget* other = groupRow(page, WorkCategory::other);
        QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(other->width() - 20, other->height() / 2));
        QTRY_COMPARE(visibleItems(), 3);
        QTRY_VERIFY(groupRow(page, WorkCategory::other) &&
                    groupRow(page, WorkCategory::other)->property("expanded").toBool());
        QVERIFY(pagestest::pictures(page, "memory"));

        // "other" vanishes, then comes back still open.
        const auto all = h_.snapshot->groups;
        h_.snapshot->groups.pop_back();
        h_.analyse();
        QTRY_COMPARE(visibleItems(), 1);
        h_.snapshot->groups = all;
        h_.analyse();
        QTRY_COMPARE(visibleItems(), 3);
        other = groupRow(page, WorkCategory::other);
        QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(30, other->height() / 2));
        QTRY_COMPARE(visibleItems(), 1);
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(MemoryPageTest)
#include "MemoryPageTest.moc"
