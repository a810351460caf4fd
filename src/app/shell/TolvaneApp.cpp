// TOLVANE_SHELL_TRACE, when set, names a file that gets one line per change of
// the main window's visibility ("main-window <page> visible|hidden") and one
// when the tray icon was made ("tray"): how the process tests see a window
// under a bare X server. Nothing is written without it.
// TOLVANE_SHELL_TOUR=1 opens the main window once after start, shows every
// page in sidebar order ("tour shown" in the trace), keeps the last one up for
// TOLVANE_SHELL_TOUR_HOLD seconds (none when unset) and closes the window
// ("tour done"): how bench/app_rss.sh measures the open window, what its close
// gives back and what closed pages leave behind.
#include "shell/TolvaneApp.hpp"

#include "popover/PopoverView.hpp"
#include "services/ActionLog.hpp"
#include "services/AppLanguage.hpp"
#include "services/Notifier.hpp"
#include "services/Settings.hpp"
#include "services/StartupSweep.hpp"
#include "shell/LaunchTask.hpp"
#include "shell/MainWindow.hpp"
#include "shell/MenuBarLabel.hpp"
#include "shell/TrayHost.hpp"
#include "widgets/IconApp.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/ThemedRoot.hpp"
#include "widgets/VisibilityTracker.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPixmapCache>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tolvane {

namespace {

// Qt keeps every font engine it made (each with its glyph cache, shaping
// tables and the font file mapped) until the set of fonts changes, and has no
// call to drop them otherwise. Registering a font of our own and removing it
// again is such a change: the engines go, and the next text drawn loads what
// it needs afresh.
void dropFontEngines() {
    QFile blank(QStringLiteral(":/app/blank.ttf"));
    if (!blank.open(QIODevice::ReadOnly)) return;
    const int id = QFontDatabase::addApplicationFontFromData(blank.readAll());
    if (id >= 0) QFontDatabase::removeApplicationFont(id);
}

// Most runs live in the tray: what the closed window's pages drew and cached
// is dropped, and the freed heap goes back to the system instead of staying
// with the process until a restart. The tray and the popover fill their own
// entries again as they paint.
void releaseWindowMemory() {
    QPixmapCache::clear();
    Symbol::clearCache();
    IconApp::clearCache();
    dropFontEngines();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace

TolvaneApp::TolvaneApp(Monitor& monitor, QStringList arguments, QObject* parent)
    : QObject(parent), monitor_(monitor), arguments_(std::move(arguments)),
      traceFile_(qEnvironmentVariable("TOLVANE_SHELL_TRACE")) {
    ActionLog::tightenPermissions();
    StartupSweep::run(monitor_.settings().fileName());
    // Any click on one of our notifications opens the free-RAM page.
    connect(&monitor_.notifier(), &Notifier::openFreeRAM, this, [this] {
        monitor_.setPage(Page::freeRAM);
        openMainWindow();
    });
    const bool offscreen = showsNothing(arguments_);
    if (!offscreen) {
        if (TrayHost::present()) makeTray();
        if (!tray_) {
            trayHost_ = new TrayHost(this);
            connect(trayHost_, &TrayHost::appeared, this, &TolvaneApp::makeTray);
            trayHost_->watch();
        }
    }

    // A forced look is in place before the first window is shown (the launch
    // steps open the window first) and holds while windows come and go.
    if (arguments_.contains("--dark")) ThemedRoot::holdForLaunch(AppAppearance::dark);
    else if (arguments_.contains("--light")) ThemedRoot::holdForLaunch(AppAppearance::light);

    // From here, not from the tray: it runs without a tray host too.
    launchTask_ =
        new LaunchTask(monitor_, LaunchTask::steps(arguments_, monitor_.settings().welcomed(), !tray_ && !offscreen),
                       launchHooks(), this);
    QTimer::singleShot(0, launchTask_, &LaunchTask::start);
    if (qEnvironmentVariable("TOLVANE_SHELL_TOUR") == "1") QTimer::singleShot(2000, this, &TolvaneApp::tour);
}

LaunchTask::Hooks TolvaneApp::launchHooks() {
    return {[this] { openMainWindow(); },
            [this](QSize size) {
                if (!window_) return;
                const QSize frame = window_->size() - window_->centralWidget()->size();
                window_->resize(size + frame);
            },
            [] { QCoreApplication::quit(); }};
}

void TolvaneApp::makeTray() {
    if (tray_) return;
    tray_ = MenuBarLabel::create(monitor_, this);
    if (!tray_) return;
    trace("tray");
    connect(&tray_->tray(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) popover().toggle(tray_->tray().geometry());
    });
}

void TolvaneApp::open(const QStringList& arguments) {
    // A picture run never hands over; from anyone else on the bus the option
    // would end this app, so it is dropped with its path.
    QStringList handed = arguments;
    if (const qsizetype at = handed.indexOf(QStringLiteral("--capture-popover")); at >= 0)
        handed.remove(at, std::min<qsizetype>(2, handed.size() - at));
    auto* task = new LaunchTask(monitor_, LaunchTask::steps(handed, true, true), launchHooks(), this);
    connect(task, &LaunchTask::done, task, &QObject::deleteLater);
    task->start();
}

QStringList TolvaneApp::relaunchArguments() const {
    if (!window_ || !window_->isVisible()) return {};
    const auto page = Pages::rawValue(monitor_.page());
    return {QStringLiteral("--window"), QString::fromUtf8(page.data(), qsizetype(page.size()))};
}

bool TolvaneApp::showsNothing(const QStringList& arguments) {
    const QString platform = QGuiApplication::platformName();
    return arguments.contains(QStringLiteral("--capture-popover")) || platform == QLatin1String("offscreen") ||
           platform == QLatin1String("minimal");
}

void TolvaneApp::tour() {
    std::vector<Page> pages;
    for (const auto& group : Pages::sidebarGroups()) pages.insert(pages.end(), group.pages.begin(), group.pages.end());
    openMainWindow();
    // One page every 300 ms: each is laid out and painted before the next replaces it.
    for (size_t i = 0; i < pages.size(); ++i)
        QTimer::singleShot(int(300 * (i + 1)), this, [this, page = pages[i]] { monitor_.setPage(page); });
    // The last page stays up for the hold, so that the open window can be
    // measured against what its close gives back.
    const double hold = qEnvironmentVariable("TOLVANE_SHELL_TOUR_HOLD").toDouble();
    const int holdMs = hold > 0 ? int(std::min(hold, 3600.0) * 1000) : 0;
    QTimer::singleShot(int(300 * (pages.size() + 1)), this, [this, holdMs] {
        trace("tour shown");
        QTimer::singleShot(holdMs, this, [this] {
            if (window_) window_->close();
            trace("tour done");
        });
    });
}

TolvaneApp::~TolvaneApp() {
    delete popover_;
    delete window_;
}

PopoverView& TolvaneApp::popover() {
    if (!popover_) popover_ = new PopoverView(monitor_, [this] { openMainWindow(); });
    return *popover_;
}

MainWindow& TolvaneApp::mainWindow() {
    if (!window_) {
        // A new copy in a new language opens on the page this window shows.
        window_ = new MainWindow(monitor_, [this] {
            return AppLanguage::relaunch(QCoreApplication::applicationFilePath(), QCoreApplication::applicationPid(),
                                         QStringLiteral("/bin/sh"), relaunchArguments());
        });
        // A closed window is let go and rebuilt on the next open, as fast as
        // the first one; one that was opened again meanwhile (a second start
        // handing over) is kept.
        window_->installEventFilter(this);
        // After the deletion has finished: its pixmaps are let go by then.
        connect(window_, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, &releaseWindowMemory); });
        if (!traceFile_.isEmpty())
            new VisibilityTracker(
                false,
                [this](bool visible) {
                    const auto page = Pages::rawValue(monitor_.page());
                    trace(QString("main-window %1 %2")
                              .arg(QString::fromUtf8(page.data(), int(page.size())), visible ? "visible" : "hidden"));
                },
                window_->centralWidget());
    }
    return *window_;
}

void TolvaneApp::openMainWindow() { mainWindow().present(); }

bool TolvaneApp::eventFilter(QObject* watched, QEvent* event) {
    // Asked by type, not by pointer: the filter also sees the window's last
    // events while it is being taken down and no longer a MainWindow.
    if (event->type() == QEvent::Close && qobject_cast<MainWindow*>(watched))
        QTimer::singleShot(0, this, [this] {
            if (window_ && !window_->isVisible()) delete window_;
        });
    return QObject::eventFilter(watched, event);
}

void TolvaneApp::trace(const QString& line) {
    if (traceFile_.isEmpty()) return;
    QFile file(traceFile_);
    if (file.open(QIODevice::Append)) file.write(line.toUtf8() + '\n');
}

} // namespace tolvane
