// The main window at its smallest size (720×480) over a machine with more
// agent sessions, dev servers and processes than a page shows at once: each
// page that readings rebuild keeps where the user scrolled to when readings
// arrive, also past the frame's last return to the top; a page opened from
// the sidebar starts at its top; and the agents page's session lines show
// their age and PID whole, in Vietnamese and English (pictured under
// build/screens/agents-sessions-*.png).
#include "shell/MainWindow.hpp"

#include "support/ShellTestSupport.hpp"

#include "base/Localization.hpp"
#include "processes/ProcessAnalyzer.hpp"
#include "services/AppLanguage.hpp"
#include "widgets/AppAppearance.hpp"
#include "widgets/PageContainer.hpp"
#include "widgets/TableColumns.hpp"

#include <QAbstractScrollArea>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTreeWidget>
#include <QtTest>

#include <cmath>

using namespace tolvane;

Q_DECLARE_METATYPE(tolvane::Page)

namespace {

using test::GiB;
using test::MiB;

constexpr int sessionCount = 12;
constexpr int serverCount = 14;
// Seven-digit PIDs, as on a machine that has run for a while.
constexpr int32_t claudePid = 4'190'000;
constexpr int32_t serverPid = 4'191'000;

std::string folder(int i) { return "/home/dev/projects/customer-portal-" + std::to_string(i); }

// Claude Code sessions open for days, each with a Vite server, and a few
// desktop applications.
std::vector<ProcessRecord> machine(TimePoint origin, TimePoint at, uint32_t uid) {
    std::vector<ProcessRecord> table;
    const auto add = [&](int32_t pid, int32_t ppid, std::string path, std::vector<std::string> args, uint64_t bytes,
                         double cpuShare, TimePoint startedAgo) {
        ProcessRecord r;
        r.pid = pid;
        r.ppid = ppid;
        r.uid = uid;
        r.path = std::move(path);
        r.name = r.path.substr(r.path.rfind('/') + 1).substr(0, 15);
        r.startDate = origin - startedAgo;
        r.footprint = bytes;
        r.cpuNanos = uint64_t(cpuShare * (at - r.startDate) * 1e9);
        r.arguments = std::move(args);
        table.push_back(std::move(r));
    };
    for (int i = 0; i < sessionCount; ++i)
        // The longest age text: days and hours, both of two digits.
        add(claudePid + i, 1, "/home/dev/.local/bin/claude", {}, (300 + 40 * uint64_t(i)) * MiB, 0.0,
            12 * 86400 + 23 * 3600 + 60 * i);
    for (int i = 0; i < serverCount; ++i)
        add(serverPid + i, claudePid + i % sessionCount, "/usr/bin/node",
            {"node", folder(i % sessionCount) + "/node_modules/.bin/vite", "--port", std::to_string(5173 + i)},
            (120 + 10 * uint64_t(i)) * MiB, 0.02, 3600);
    add(4'192'000, 1, "/opt/google/chrome/chrome", {}, 900 * MiB, 0.05, 20000);
    add(4'192'001, 1, "/usr/share/code/code", {}, 800 * MiB, 0.03, 30000);
    add(4'192'002, 1, "/usr/lib/slack/slack", {}, 640 * MiB, 0.0, 40000);
    return table;
}

std::function<ProcessSnapshot(std::optional<pid_t>, TimePoint)> analysis() {
    const uint32_t uid = ProcessAnalyzer::currentUser();
    const TimePoint origin = std::floor(Time::now());
    return [uid, origin](std::optional<pid_t>, TimePoint at) {
        const std::vector<RunningApp> apps{{4'192'000, "google-chrome", "Google Chrome", "/opt/google/chrome"},
                                           {4'192'001, "code", "Visual Studio Code", "/usr/share/code"},
                                           {4'192'002, "slack", "Slack", "/usr/lib/slack"}};
        ProcessAnalyzer analyzer(
            [](int32_t pid) -> std::optional<std::string> {
                if (pid >= claudePid && pid < claudePid + sessionCount) return folder(pid - claudePid);
                return std::nullopt;
            },
            [](ProcessReader::ArgumentCache&) { return std::vector<ProcessRecord>{}; }, [] { return 0.0; },
            [](int32_t pid) {
                if (pid >= serverPid && pid < serverPid + serverCount)
                    return std::vector<ListeningPort>{{uint16_t(5173 + pid - serverPid), false}};
                return std::vector<ListeningPort>{};
            },
            uid);
        // An earlier reading first, so that the CPU figures are the recent ones.
        analyzer.analyze(machine(origin, at - 60, uid), apps, at - 60);
        return analyzer.analyze(machine(origin, at, uid), apps, at);
    };
}

// The page's main scroll bar: that of its largest scroll area that can scroll.
QScrollBar* scrollBar(QWidget* page) {
    QAbstractScrollArea* best = qobject_cast<QAbstractScrollArea*>(page);
    if (best && best->verticalScrollBar()->maximum() <= 0) best = nullptr;
    for (auto* area : page->findChildren<QAbstractScrollArea*>()) {
        if (!area->isVisibleTo(page) || area->verticalScrollBar()->maximum() <= 0) continue;
        if (!best || area->viewport()->height() > best->viewport()->height()) best = area;
    }
    return best ? best->verticalScrollBar() : nullptr;
}

} // namespace

class PageScrollTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    std::unique_ptr<Monitor> monitor_;
    std::unique_ptr<MainWindow> window_;

    // Opens `page` as a user does, from the sidebar.
    void open(Page page) {
        auto* tree = window_->findChild<QTreeWidget*>("sidebar");
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->data(0, Qt::UserRole).toString() == QString(Pages::rawValue(page).data()))
                tree->setCurrentItem(tree->topLevelItem(i));
        QCOMPARE(monitor_->page(), page);
        QTRY_VERIFY(window_->page() && window_->page()->isVisible());
    }

    // Runs the event loop for `ms` more.
    static void letTimePass(int ms) {
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() > ms, ms + 10000);
    }

    // A processes and a system reading, taken and shown.
    void readings() {
        const TimePoint before = monitor_->processes().timestamp;
        monitor_->sampleProcessesNow();
        monitor_->sampleSystem();
        QTRY_VERIFY_WITH_TIMEOUT(monitor_->processes().timestamp > before, 30000);
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        auto sources = shelltest::sources(home_.path(), home_.filePath("Tolvane.conf"));
        sources.clock = Time::now;
        sources.readSystem = [](std::optional<Disk>) { return std::optional(shelltest::reading(Time::now())); };
        sources.analyse = analysis();
        monitor_ = std::make_unique<Monitor>(sources);
        monitor_->settings().setWelcomed(true);
        QTRY_VERIFY_WITH_TIMEOUT(monitor_->processesAge().has_value(), 60000);
    }

    void init() {
        monitor_->setPage(Page::about);
        window_ = std::make_unique<MainWindow>(*monitor_);
        window_->present();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        window_->resize(720, 480);
        QTRY_COMPARE(window_->windowHandle()->geometry().size(), QSize(720, 480));
    }

    void cleanup() { window_.reset(); }

    void cleanupTestCase() { monitor_.reset(); }

    void aReadingKeepsTheScroll_data() {
        QTest::addColumn<Page>("page");
        for (Page page : {Page::overview, Page::memory, Page::agents, Page::devServers, Page::processes, Page::disk,
                          Page::machine, Page::freeRAM})
            QTest::newRow(Pages::rawValue(page).data()) << page;
    }
    void aReadingKeepsTheScroll() {
        QFETCH(Page, page);
        open(page);
        QTRY_VERIFY(scrollBar(window_->page()));
        // The returns to the top that opening the page queued are over.
        letTimePass(PageContainer::topDelays.back() + 300);
        QScrollBar* bar = scrollBar(window_->page());
        QVERIFY(bar);
        bar->setValue((bar->maximum() + 1) / 2);
        const int at = bar->value();
        QVERIFY(at > 0);

        readings();
        // Past the delays of any return to the top the rebuild would queue.
        letTimePass(PageContainer::topDelays.back() + 300);
        bar = scrollBar(window_->page());
        QVERIFY2(bar, "the page no longer scrolls");
        QCOMPARE(bar->value(), at);

        // Opened again from the sidebar: at its top.
        open(Page::about);
        open(page);
        QTRY_VERIFY(scrollBar(window_->page()));
        QTRY_COMPARE(scrollBar(window_->page())->value(), 0);
    }

    // Every session line keeps its age and PID whole at the smallest window.
    void sessionLinesAreWhole() {
        for (Language language : {Language::vietnamese, Language::english}) {
            AppLanguage::install(*QCoreApplication::instance(), language);
            window_ = std::make_unique<MainWindow>(*monitor_);
            window_->present();
            QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
            window_->resize(720, 480);
            QTRY_COMPARE(window_->windowHandle()->geometry().size(), QSize(720, 480));
            open(Page::agents);
            const auto lines = [this] {
                QList<ElidedLabel*> shown;
                for (auto* l : window_->page()->findChildren<ElidedLabel*>("sessionOpened"))
                    if (l->isVisibleTo(window_->page())) shown << l;
                return shown;
            };
            // The tool with the most sessions opens by itself, its eight largest shown.
            QTRY_COMPARE(lines().size(), 8);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            for (ElidedLabel* line : lines()) {
                const QString whole = line->wholeText();
                QVERIFY2(whole.contains("PID 41900"), qPrintable(whole));
                QTRY_COMPARE(line->text(), whole);
                QVERIFY2(line->fontMetrics().horizontalAdvance(whole) <= line->contentsRect().width(),
                         qPrintable(QString("%1 in %2 px").arg(whole).arg(line->contentsRect().width())));
            }
            // Pictures of the sessions, scrolled into view, at both sizes and in both appearances.
            QDir().mkpath(TOLVANE_BINARY_DIR "/screens");
            for (QSize size : {QSize(720, 480), QSize(980, 680)}) {
                window_->resize(size);
                QTRY_COMPARE(window_->windowHandle()->geometry().size(), size);
                for (auto [appearance, theme] :
                     {std::pair{AppAppearance::light, "light"}, std::pair{AppAppearance::dark, "dark"}}) {
                    AppAppearances::apply(appearance);
                    QCoreApplication::processEvents();
                    auto* area = window_->page()->findChild<PageContainer*>();
                    area->ensureWidgetVisible(lines().front(), 0, 0);
                    QCoreApplication::processEvents();
                    QVERIFY(window_->grab().save(
                        QStringLiteral(TOLVANE_BINARY_DIR "/screens/agents-sessions-%1-%2-%3x%4.png")
                            .arg(language == Language::english ? "en" : "vi", theme)
                            .arg(size.width())
                            .arg(size.height())));
                }
                AppAppearances::apply(AppAppearance::system);
            }
        }
        AppLanguage::install(*QCoreApplication::instance(), Language::vietnamese);
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(PageScrollTest)
#include "PageScrollTest.moc"
