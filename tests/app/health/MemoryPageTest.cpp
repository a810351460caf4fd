// The memory page: the status column's rules (idle Claude Code sessions, the
// wait for a whole idle time, virtual machines, ordinary items), the Claude
// group open at first, a click anywhere on a group row toggling it, an open
// group that vanishes and comes back still open, the groups' order held under
// the pointer, an open group listing its processes under their items, long
// names cut in a narrow window, short ones whole in the smallest window in
// both languages, and pictures.
#include "support/PagesTestSupport.hpp"

#include "base/Format.hpp"
#include "base/Localization.hpp"
#include "health/MemoryPage.hpp"
#include "processes/ProcessClassifier.hpp"
#include "services/AppLanguage.hpp"
#include "shell/MainWindow.hpp"
#include "widgets/TableColumns.hpp"

#include <QCursor>
#include <QLabel>
#include <QTranslator>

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

    // The groups from the top down.
    static QList<int> groupOrder(QWidget& page) {
        QList<QWidget*> rows;
        for (auto* row : page.findChildren<QWidget*>("memoryGroup"))
            if (row->isVisibleTo(&page)) rows << row;
        std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        QList<int> out;
        for (QWidget* row : rows) out << row->property("group").toInt();
        return out;
    }
    static QStringList texts(QWidget* row) {
        QStringList out;
        for (auto* l : row->findChildren<QLabel*>()) out << l->text();
        return out;
    }
    // Puts the pointer at `at` in `widget`, for the window system and for the widgets.
    static void point(QWidget* widget, QPoint at) {
        QCursor::setPos(widget->mapToGlobal(at));
        QTest::mouseMove(widget, at);
    }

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

    // The pointer over the table: a reading that would re-sort the groups
    // leaves them where they are, with their new figures, so that a click
    // opens the group that was under the pointer; they take their order a
    // moment after the pointer leaves.
    void groupsHoldTheirOrderUnderThePointer() {
        auto build = item(WorkCategory::other, "make");
        build.footprint = 900 * MiB;
        auto vm = item(WorkCategory::docker, ItemName::dockerVM());
        h_.snapshot->processes.clear();
        h_.snapshot->sessions.clear();
        h_.snapshot->groups = {group(WorkCategory::other, {build}), group(WorkCategory::docker, {vm})};
        h_.analyse();
        MemoryPage page(*h_.monitor);
        page.resize(820, 760);
        page.move(0, 0);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QList<int> before{int(WorkCategory::other), int(WorkCategory::docker)};
        QTRY_COMPARE(groupOrder(page), before);
        point(shown<QWidget>(page, "memoryTable"), QPoint(40, 10));
        QTRY_VERIFY(page.held());

        vm.footprint = 2 * 1024 * MiB;
        h_.snapshot->groups = {group(WorkCategory::docker, {vm}), group(WorkCategory::other, {build})};
        h_.analyse();
        const QString grown = QString::fromStdString(Format::bytes(vm.footprint, 1));
        QTRY_VERIFY(texts(groupRow(page, WorkCategory::docker)).contains(grown));
        QCOMPARE(groupOrder(page), before);
        QWidget* second = groupRow(page, WorkCategory::docker);
        QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(30, second->height() / 2));
        QTRY_VERIFY(page.expanded().count(WorkCategory::docker));
        QVERIFY(!page.expanded().count(WorkCategory::other));
        QCOMPARE(groupOrder(page), before);

        point(&page, QPoint(5, 5)); // over the budget, away from the table
        QTRY_VERIFY_WITH_TIMEOUT(!page.held(), MemoryPage::holdAfterLeave + 3000);
        QTRY_COMPARE(groupOrder(page), (QList<int>{int(WorkCategory::docker), int(WorkCategory::other)}));
        page.toggle(WorkCategory::docker);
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
        const std::string indexer = "tracker-extract-3-metadata-indexing-service-for-removable-media";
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

    // The open Claude group in the smallest window, in both languages: its
    // short process names and the Claude Code line are whole, the status
    // column taking only the room its texts need.
    void anOpenGroupFitsTheSmallestWindow() {
        const std::string code = ItemName::claudeCode();
        h_.snapshot->processes = {process(4100, "claude", WorkCategory::claude, code, 1400 * MiB),
                                  process(4120, "node", WorkCategory::claude, code, 90 * MiB),
                                  process(4121, "node", WorkCategory::claude, code, 120 * MiB)};
        auto claude = item(WorkCategory::claude, code);
        claude.footprint = 1610 * MiB;
        auto editor = item(WorkCategory::other, "code");
        h_.snapshot->groups = {group(WorkCategory::claude, {claude}), group(WorkCategory::other, {editor})};
        h_.snapshot->sessions = {session(start - 60), session(start - 120)};
        h_.analyse();
        auto restore = qScopeGuard([this] {
            // Installing Vietnamese leaves the English translator in place.
            for (auto* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
                QCoreApplication::removeTranslator(translator);
                delete translator;
            }
            AppLanguage::install(*QCoreApplication::instance(), Language::vietnamese);
            h_.snapshot->processes.clear();
        });
        for (Language language : {Language::vietnamese, Language::english}) {
            AppLanguage::install(*QCoreApplication::instance(), language);
            const QString tag = language == Language::english ? "en" : "vi";
            MainWindow window(*h_.monitor);
            h_.monitor->setPage(Page::memory);
            window.resize(720, 480);
            window.present();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            auto* page = qobject_cast<MemoryPage*>(window.page());
            QVERIFY(page);
            QTRY_COMPARE(page->findChildren<QWidget*>("memoryProcess").size(), 3);
            QTRY_VERIFY(page->findChild<QWidget*>("memoryItem"));
            // The page rebuilds at each reading: the labels are looked up afresh.
            const auto cut = [&] {
                QStringList out;
                for (const char* name : {"memoryItemName", "memoryProcessName"})
                    for (auto* label : page->findChildren<ElidedLabel*>(name))
                        if (label->isVisibleTo(page) && label->text() != label->wholeText())
                            out << tag + ": " + label->text() + " for " + label->wholeText();
                return out;
            };
            // Checked once the layout is still: a scroll bar that comes makes the rows narrower.
            QList<QRect> last;
            QTRY_VERIFY([&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QList<QRect> now;
                for (const QWidget* w : page->widget()->findChildren<QWidget*>())
                    if (w->isVisible()) now << QRect(w->mapTo(page->widget(), QPoint(0, 0)), w->size());
                return std::exchange(last, now) == now;
            }());
            QVERIFY2(cut().isEmpty(), qPrintable(cut().join(" | ")));
            // The whole page at the window's width: the group is below the fold.
            QVERIFY(page->widget()->grab().save(QString(TOLVANE_BINARY_DIR) + "/screens/memory-open-group-720-" + tag +
                                                ".png"));
            QVERIFY(page->widget()->width() <= page->viewport()->width());
        }
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(MemoryPageTest)
#include "MemoryPageTest.moc"
