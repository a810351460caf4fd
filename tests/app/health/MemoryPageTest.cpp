// The memory page: the status column's rules (idle Claude Code sessions, the
// wait for a whole idle time, virtual machines, ordinary items), the Claude
// group open at first, a click anywhere on a group row toggling it, an open
// group that vanishes and comes back still open, an open group listing its
// processes under their items, long names cut in a narrow window, and pictures.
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

ProcessRow process(int32_t pid, const std::string& name, WorkCategory group, const std::string& item,
                   uint64_t footprint) {
    ProcessRow r;
    r.id = std::to_string(pid) + "@1";
    r.pid = pid;
    r.name = name;
    r.kind = {group, item};
    r.footprint = footprint;
    return r;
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

    // The system group is one item, "Hệ thống": opening it lists each of its
    // processes, largest first; a crowded item lists its largest and sums the rest.
    void openGroupsListTheirProcesses() {
        const std::string sys = ItemName::system();
        h_.snapshot->processes = {process(301, "systemd-journald", WorkCategory::system, sys, 60 * MiB),
                                  process(302, "Xorg", WorkCategory::system, sys, 200 * MiB),
                                  process(303, "polkitd", WorkCategory::system, sys, 10 * MiB)};
        for (int32_t i = 0; i < 10; ++i)
            h_.snapshot->processes.push_back(
                process(400 + i, "cc1plus", WorkCategory::other, "make", uint64_t(100 + i) * MiB));
        auto build = item(WorkCategory::other, "make");
        build.footprint = 1045 * MiB;
        auto system = item(WorkCategory::system, sys);
        system.footprint = 270 * MiB;
        h_.snapshot->groups = {group(WorkCategory::other, {build}), group(WorkCategory::system, {system})};
        h_.snapshot->sessions.clear();
        h_.analyse();
        MemoryPage page(*h_.monitor);
        page.resize(820, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto listed = [&] {
            QStringList out;
            for (auto* w : page.findChildren<QWidget*>("memoryProcess"))
                if (w->isVisibleTo(&page)) out << w->property("processId").toString();
            return out;
        };
        QTRY_VERIFY(groupRow(page, WorkCategory::system));
        QVERIFY(listed().isEmpty());
        QWidget* row = groupRow(page, WorkCategory::system);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(30, row->height() / 2));
        QTRY_COMPARE(listed(), (QStringList{"302@1", "301@1", "303@1"}));
        auto* xorg = [&]() -> QWidget* {
            for (auto* w : page.findChildren<QWidget*>("memoryProcess"))
                if (w->isVisibleTo(&page) && w->property("processId") == "302@1") return w;
            return nullptr;
        }();
        QStringList texts;
        for (auto* l : xorg->findChildren<QLabel*>()) texts << l->text();
        QVERIFY2(texts.contains("Xorg") && texts.contains("PID 302") && texts.contains("200 MB"),
                 qPrintable(texts.join('|')));

        row = groupRow(page, WorkCategory::other);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(30, row->height() / 2));
        // The build group comes first (the larger): its eight largest, then the system's three.
        QTRY_COMPARE(listed().size(), 3 + int(MemoryPage::processesPerItem));
        QCOMPARE(listed().first(2), (QStringList{"409@1", "408@1"}));
        QCOMPARE(listed().mid(int(MemoryPage::processesPerItem)), (QStringList{"302@1", "301@1", "303@1"}));
        QWidget* more = shown<QWidget>(page, "memoryMoreProcesses");
        QVERIFY(more);
        texts.clear();
        for (auto* l : more->findChildren<QLabel*>()) texts << l->text();
        QVERIFY2(texts.contains("và 2 tiến trình nhỏ hơn") && texts.contains("201 MB"), qPrintable(texts.join('|')));
        QVERIFY(pagestest::pictures(page, "memory-processes"));
        h_.snapshot->processes.clear();
    }

    // A long item or process name in an open group is cut, with its whole text
    // as the tooltip, rather than making the page wider than its window.
    void longNamesAreCutInANarrowWindow() {
        const std::string sys = ItemName::system();
        const std::string daemon = "evolution-addressbook-factory-subprocess";
        const std::string indexer = "tracker-miner-fs-3-extract-service";
        h_.snapshot->processes = {process(305, daemon, WorkCategory::system, sys, 40 * MiB)};
        h_.snapshot->groups = {group(WorkCategory::system, {item(WorkCategory::system, sys)}),
                               group(WorkCategory::other, {item(WorkCategory::other, indexer)})};
        h_.analyse();
        MemoryPage page(*h_.monitor);
        page.toggle(WorkCategory::system);
        page.toggle(WorkCategory::other);
        page.resize(560, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Cut: a shorter text, with the whole one as its tooltip.
        const auto cut = [&](const char* name, const std::string& whole) -> QLabel* {
            for (QLabel* l : page.findChildren<QLabel*>(name))
                if (l->isVisibleTo(&page) && l->toolTip() == QString::fromStdString(whole)) return l;
            return nullptr;
        };
        for (auto [name, whole] : {std::pair{"memoryProcessName", daemon}, std::pair{"memoryItemName", indexer}}) {
            QTRY_VERIFY2(cut(name, whole), name);
            QLabel* label = cut(name, whole);
            QVERIFY2(label->text().endsWith(QChar(0x2026)), name);
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(), name);
        }
        QCOMPARE(page.widget()->width(), page.viewport()->width());
        h_.snapshot->processes.clear();
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(MemoryPageTest)
#include "MemoryPageTest.moc"
