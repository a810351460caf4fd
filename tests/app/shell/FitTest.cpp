// Every page, sheet and dialog of the main window fits the window at its
// minimum size (720×480) and its default (980×680), in Vietnamese and English,
// light and dark: no button narrower than its text, no one-line label cut
// without an ellipsis (and an elided one carries its whole text as a tooltip),
// no wrapped label shorter than its lines, and nothing outside the visible
// part of its page unless a scroll area can bring it into view. Pictures of
// each case go to build/screens/fit-*.png. The pages show a fixed machine
// with the longest texts they meet (a dev server open to the network, long
// project, command and process names, an open group), not whatever this
// machine runs at the moment.
#include "shell/MainWindow.hpp"

#include "base/Localization.hpp"
#include "health/RewardCard.hpp"
#include "processes/ProcessAnalyzer.hpp"
#include "services/AppLanguage.hpp"
#include "services/Inbox.hpp"
#include "widgets/AppAppearance.hpp"
#include "widgets/ThemedRoot.hpp"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace tolvane;

namespace {

struct Size {
    int width;
    int height;
};
constexpr Size sizes[] = {{720, 480}, {980, 680}};

QString describe(const QWidget* w) {
    QString name = w->objectName();
    for (const QWidget* p = w->parentWidget(); name.isEmpty() && p; p = p->parentWidget())
        if (!p->objectName().isEmpty()) name = QStringLiteral("in ") + p->objectName();
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(w->metaObject()->className()), name);
}

QString plain(QString text) { return text.remove(QLatin1Char('&')); }

bool isRich(const QLabel* label) {
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// The part of `w` that its ancestors up to `root` leave visible, in `root`'s
// coordinates, and how it was cut: by a scroll area's viewport only
// vertically, where the user can scroll to the rest, is fine.
struct Visible {
    QRect rect;
    bool cutOutsideScrolling = false;
    bool cutAcrossScrolling = false;
};

Visible visiblePart(const QWidget* w, const QWidget* root) {
    Visible v;
    QRect r = w->rect();
    for (const QWidget* p = w; p && p != root; p = p->parentWidget()) {
        const QWidget* parent = p->parentWidget();
        if (!parent) break;
        const QRect inParent = r.translated(p->pos()); // r is in p's coordinates
        const QRect kept = inParent.intersected(parent->rect());
        if (kept != inParent) {
            const auto* area =
                parent->parentWidget() ? qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
            const bool viewport = area && area->viewport() == parent;
            const QRect room = parent->rect();
            const bool horizontal = inParent.left() < room.left() || inParent.right() > room.right();
            const bool vertical = inParent.top() < room.top() || inParent.bottom() > room.bottom();
            const bool canScrollDown = viewport && area->verticalScrollBar()->maximum() > 0;
            if (!viewport) v.cutOutsideScrolling = true;
            else if (horizontal || (vertical && !canScrollDown)) v.cutAcrossScrolling = true;
        }
        r = kept; // in the parent's coordinates, for the next step up
        if (r.isEmpty()) break;
    }
    v.rect = r;
    return v;
}

// Progress messages whose own wording ends in an ellipsis: shown whole, not cut.
bool wholeMessage(const QString& text) {
    for (const char* key : {"Đang đọc…", "Đang quét…"})
        if (text == QCoreApplication::translate("Tolvane", key)) return true;
    return false;
}

// What does not fit under `root`.
QStringList faults(QWidget* root) {
    QStringList found;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || w->width() <= 0 || w->height() <= 0) continue;
        if (qobject_cast<QScrollBar*>(w)) continue;
        const bool leaf = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w);
        if (!leaf) continue;
        const Visible visible = visiblePart(w, w->window());
        if (visible.cutOutsideScrolling || visible.cutAcrossScrolling)
            found << QStringLiteral("%1 lies partly outside its page where no scrolling reaches (%2×%3 at %4,%5)")
                         .arg(describe(w))
                         .arg(w->width())
                         .arg(w->height())
                         .arg(w->mapTo(root, QPoint(0, 0)).x())
                         .arg(w->mapTo(root, QPoint(0, 0)).y());
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (!button->text().isEmpty() && button->width() + 1 < button->sizeHint().width())
                found << QStringLiteral("%1 \"%2\" is %3 px wide, its text needs %4")
                             .arg(describe(w), plain(button->text()))
                             .arg(button->width())
                             .arg(button->sizeHint().width());
            continue;
        }
        auto* label = static_cast<QLabel*>(w);
        if (label->text().isEmpty() || isRich(label) || !label->pixmap().isNull()) continue;
        const QRect room = label->contentsRect();
        const QFontMetrics metrics(label->font());
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height() + 1)
                found << QStringLiteral("%1 \"%2\" wraps to %3 px but has %4")
                             .arg(describe(w), label->text())
                             .arg(needed)
                             .arg(label->height());
            continue;
        }
        const int needed = metrics.horizontalAdvance(label->text().split(QLatin1Char('\n')).constFirst());
        if (needed > room.width() + 1)
            found << QStringLiteral("%1 \"%2\" needs %3 px, has %4")
                         .arg(describe(w), label->text())
                         .arg(needed)
                         .arg(room.width());
        else if (label->text().endsWith(QChar(0x2026)) && label->toolTip().isEmpty() && !wholeMessage(label->text()))
            found << QStringLiteral("%1 \"%2\" is elided without its whole text as a tooltip")
                         .arg(describe(w), label->text());
    }
    return found;
}

// Waits until the page has nothing left to load (no busy indicator shown),
// at most a few seconds: a page that keeps a spinner is checked as it is.
void settle(QWidget* root) {
    (void)QTest::qWaitFor( // a page that keeps its spinner is checked as it is
        [root] {
            for (QWidget* w : root->findChildren<QWidget*>())
                if (w->isVisible() && QByteArray(w->metaObject()->className()).contains("Spinner")) return false;
            return true;
        },
        3000);
    // A page rebuilt from new readings lays out in several rounds (a wrapped
    // label's height is known once its width is): checked once two rounds in
    // a row leave every widget where it was.
    const auto geometry = [root] {
        QList<QRect> all;
        for (const QWidget* w : root->findChildren<QWidget*>())
            if (w->isVisible()) all << QRect(w->mapTo(root, QPoint(0, 0)), w->size());
        return all;
    };
    QList<QRect> last = geometry();
    int still = 0;
    QElapsedTimer since; // the last change
    since.start();
    (void)QTest::qWaitFor( // one still moving after 10 s is checked as it is
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            const QList<QRect> now = geometry();
            if (now == last) {
                ++still;
            } else {
                still = 0;
                since.restart();
            }
            last = now;
            // Two rounds and a moment: on a busy machine a reflow posted by the
            // last round may not have run yet.
            return still >= 2 && since.elapsed() >= 50;
        },
        10000);
}

constexpr uint64_t MiB = 1048576;
constexpr uint64_t GiB = 1024 * MiB;

SystemSnapshot strainedSystem(TimePoint at) {
    SystemSnapshot s;
    s.timestamp = at;
    s.memory.total = 16 * GiB;
    s.memory.app = 10 * GiB;
    s.memory.wired = 3 * GiB;
    s.memory.compressed = 2 * GiB; // zram at work: one more legend entry with a figure
    s.swap = {8 * GiB, 5 * GiB};
    s.disk.total = 512 * GiB;
    s.disk.free = 23 * GiB;
    s.load = {9.5, 8, 6};
    s.coreCount = 8;
    return s;
}

// The process table of a busy development machine, its long names included:
// a Claude Code session (under a long executable name) in a long project
// folder with two MCP servers and a Vite server open to the network on three
// ports, a Codex session in a long project folder with one of the same MCP
// servers (so it runs twice) and a test run, a Python server on all
// interfaces that nothing owns any more, a browser with its helpers and an
// editor with a long name. Each process keeps a steady CPU share.
std::vector<ProcessRecord> busyMachine(TimePoint origin, TimePoint at, uint32_t uid) {
    const auto rec = [&](int32_t pid, int32_t ppid, std::string path, std::vector<std::string> args, uint64_t footprint,
                         double cpuShare, TimePoint startedAgo) {
        ProcessRecord r;
        r.pid = pid;
        r.ppid = ppid;
        r.uid = uid;
        const auto slash = path.rfind('/');
        r.name = path.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 15); // the kernel's command name
        r.path = std::move(path);
        r.startDate = origin - startedAgo;
        r.footprint = footprint;
        r.cpuNanos = uint64_t(cpuShare * (at - r.startDate) * 1e9);
        r.arguments = std::move(args);
        return r;
    };
    auto claude = rec(4100, 1, "/home/dev/.local/share/claude/versions/claude-code-2.1.14-linux-x64-musl-baseline", {},
                      1400 * MiB, 0.3, 7200);
    claude.name = "claude";
    const std::string vite =
        "/home/dev/projects/storefront-customer-portal-and-checkout-monorepo/node_modules/.bin/vite";
    return {
        claude,
        rec(4110, 4100, "/usr/bin/node", {"node", vite, "--host", "0.0.0.0", "--port", "5173", "--strictPort"},
            420 * MiB, 0.05, 3600),
        rec(4111, 4110, "/usr/bin/esbuild", {}, 60 * MiB, 0.01, 3600),
        rec(4120, 4100, "/usr/bin/node",
            {"node", "/usr/lib/node_modules/npm/bin/npx-cli.js", "-y", "@modelcontextprotocol/server-filesystem"},
            90 * MiB, 0.0, 7100),
        rec(4121, 4100, "/usr/bin/node", {"node", "/usr/lib/node_modules/npm/bin/npx-cli.js", "@playwright/mcp@latest"},
            120 * MiB, 0.0, 7100),
        rec(4200, 1, "/usr/local/bin/codex", {}, 300 * MiB, 0.02, 5400),
        rec(4210, 4200, "/usr/bin/node", {"node", "/usr/lib/node_modules/npm/bin/npm-cli.js", "test", "--", "--watch"},
            250 * MiB, 0.6, 600),
        rec(4220, 4200, "/usr/bin/node",
            {"node", "/usr/lib/node_modules/npm/bin/npx-cli.js", "-y", "@modelcontextprotocol/server-filesystem"},
            90 * MiB, 0.0, 7000),
        rec(4300, 1, "/usr/bin/python3",
            {"python3", "-m", "http.server", "8000", "--bind", "0.0.0.0", "--directory",
             "/home/dev/projects/documentation-site-preview/build/html"},
            35 * MiB, 0.0, 86400),
        rec(4400, 1, "/opt/google/chrome/chrome", {}, 900 * MiB, 0.08, 20000),
        rec(4401, 4400, "/opt/google/chrome/chrome", {}, 600 * MiB, 0.03, 20000),
        rec(4402, 4400, "/opt/google/chrome/chrome_crashpad_handler", {}, 20 * MiB, 0.0, 20000),
        rec(4500, 1, "/usr/share/code/code", {}, 800 * MiB, 0.04, 30000),
    };
}

// A Monitor reading on the analysis thread: the real analysis of the fixed table.
std::function<ProcessSnapshot(std::optional<pid_t>, TimePoint)> fixedAnalysis() {
    const uint32_t uid = ProcessAnalyzer::currentUser();
    auto analyzer = std::make_shared<ProcessAnalyzer>(
        [](int32_t pid) -> std::optional<std::string> {
            switch (pid) {
            case 4100: return "/home/dev/projects/storefront-customer-portal-and-checkout-monorepo";
            case 4110:
                return "/home/dev/projects/storefront-customer-portal-and-checkout-monorepo/apps/"
                       "checkout-redesign-preview-2025";
            case 4200:
            case 4210: return "/home/dev/projects/internal-billing-reconciliation-service";
            case 4300: return "/home/dev/projects/documentation-site-preview";
            default: return std::nullopt;
            }
        },
        [](ProcessReader::ArgumentCache&) { return std::vector<ProcessRecord>{}; }, [] { return 0.0; },
        [](int32_t pid) {
            switch (pid) {
            case 4110: return std::vector<ListeningPort>{{5173, false}, {5174, false}, {24678, true}};
            case 4300: return std::vector<ListeningPort>{{8000, false}};
            default: return std::vector<ListeningPort>{};
            }
        },
        uid);
    const TimePoint origin = std::floor(Time::now()); // the moment the processes' ages are counted from
    return [analyzer, uid, origin](std::optional<pid_t>, TimePoint at) {
        const std::vector<RunningApp> apps{{4400, "google-chrome", "Google Chrome", "/opt/google/chrome"},
                                           {4500, "code", "Visual Studio Code - Insiders", "/usr/share/code", true}};
        // CPU shares come from two readings: each analysis has an earlier one
        // of its own, so that a quick second request shows the same figures.
        analyzer->analyze(busyMachine(origin, at - 5, uid), apps, at - 5);
        return analyzer->analyze(busyMachine(origin, at, uid), apps, at);
    };
}

} // namespace

class FitTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    std::unique_ptr<Monitor> monitor_;
    std::unique_ptr<MainWindow> window_;
    QStringList faults_;

    QString theme_;

    QString tag(Size size) const {
        return QStringLiteral("%1-%2-%3x%4")
            .arg(Localization::language() == Language::english ? "en" : "vi", theme_)
            .arg(size.width)
            .arg(size.height);
    }

    void check(QWidget* root, const QString& what, Size size) {
        settle(root);
        for (const QString& fault : faults(root)) faults_ << QStringLiteral("%1 at %2: %3").arg(what, tag(size), fault);
        window_->grab().save(QStringLiteral(TOLVANE_BINARY_DIR "/screens/fit-%1-%2.png").arg(what, tag(size)));
    }

    void everyView(Size size) {
        window_->resize(size.width, size.height);
        // The X server confirms the new size on its own time; a page checked
        // before that would be laid out for the old one.
        QTRY_COMPARE(window_->windowHandle()->geometry().size(), QSize(size.width, size.height));
        QCoreApplication::processEvents();
        for (Page page : Pages::all()) {
            monitor_->setPage(page);
            QTRY_VERIFY(window_->page());
            check(window_->page(), QString::fromUtf8(Pages::rawValue(page).data()), size);
        }
        monitor_->setPage(Page::freeRAM);
        QuitCandidate c;
        c.id = "app:chrome";
        c.name = "Google Chrome";
        c.footprint = 734003200;
        QuitCandidate d = c;
        d.id = "group:devServers";
        d.name = "node /usr/lib/node_modules/very/long/path/server.js --port 3000";
        monitor_->setPendingConfirmation(std::vector{c, d});
        QTRY_VERIFY(window_->quitSheet() && window_->quitSheet()->isVisible());
        check(window_->quitSheet(), "quit-confirmation", size);
        window_->quitSheet()->reject();
        QTRY_VERIFY(!window_->quitSheet());
        monitor_->setPendingForceQuit(c);
        QTRY_VERIFY(window_->forceQuitDialog() && window_->forceQuitDialog()->isVisible());
        check(window_->forceQuitDialog(), "force-quit", size);
        window_->forceQuitDialog()->reject();
        QTRY_VERIFY(!window_->forceQuitDialog());
        monitor_->setShowWelcome(true);
        QTRY_VERIFY(window_->welcomeSheet() && window_->welcomeSheet()->isVisible());
        check(window_->welcomeSheet(), "welcome", size);
        monitor_->setShowWelcome(false);
        QTRY_VERIFY(!window_->welcomeSheet());
        monitor_->setShowPalette(true);
        QTRY_VERIFY(window_->paletteLayer());
        check(window_->paletteLayer(), "palette", size);
        monitor_->setShowPalette(false);
        monitor_->setLastFreed(FreedSummary{"F1", 1536 * 1048576ull, 2, 1, std::nullopt, true});
        QTRY_VERIFY(window_->resultCard());
        check(window_->resultCard(), "result-card", size);
        monitor_->setLastFreed(std::nullopt);
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QDir().mkpath(TOLVANE_BINARY_DIR "/screens");
        RewardCard::reduceMotionOverride() = true;
        Monitor::Sources sources = Monitor::Sources::live();
        sources.home = home_.path();
        sources.settingsFile = home_.filePath("Tolvane.conf");
        sources.watchSleep = false;
        sources.readSystem = [](std::optional<Disk>) { return std::optional(strainedSystem(Time::now())); };
        sources.readCounters = [] { return std::optional<VMCounters>(); };
        sources.readDisk = [] { return Disk{512 * GiB, 23 * GiB}; };
        sources.analyse = fixedAnalysis();
        sources.frontmost = [] { return std::optional<pid_t>(4500); };
        monitor_ = std::make_unique<Monitor>(sources);
        QTRY_VERIFY_WITH_TIMEOUT(monitor_->processesAge().has_value(), 20000);
        Inbox::shared().loadPreview();
    }

    void cleanupTestCase() {
        window_.reset();
        monitor_.reset();
    }

    void everyViewFits() {
        for (Language language : {Language::vietnamese, Language::english}) {
            AppLanguage::install(*QCoreApplication::instance(), language);
            for (AppAppearance appearance : {AppAppearance::light, AppAppearance::dark}) {
                // Held like a --dark start: the window takes the stored look when shown.
                ThemedRoot::holdForLaunch(appearance);
                theme_ = appearance == AppAppearance::dark ? "dark" : "light";
                window_ = std::make_unique<MainWindow>(*monitor_);
                window_->present();
                QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
                for (Size size : sizes) everyView(size);
                window_.reset();
            }
        }
        ThemedRoot::holdForLaunch(std::nullopt);
        AppAppearances::apply(AppAppearance::system);
        // One line per fault: a single message this long would be cut.
        for (const QString& fault : faults_) qInfo().noquote() << fault;
        QVERIFY2(faults_.isEmpty(),
                 qPrintable(QStringLiteral("%1 views do not fit (listed above)").arg(faults_.size())));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(FitTest)
#include "FitTest.moc"
