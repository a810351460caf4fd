// TOLVANE_SHELL_TRACE, when set, names a file that gets one line per change of
// the main window's visibility ("main-window <page> visible|hidden") and one
// when the tray icon was made ("tray"): how the process tests see a window
// under a bare X server. Nothing is written without it.
// TOLVANE_SHELL_TOUR=1 opens the main window once after start, shows every
// page in sidebar order and closes it again ("tour done" in the trace): how
// bench/app_rss.sh measures what closed pages leave behind.
#include "shell/TolvaneApp.hpp"

#include "popover/PopoverView.hpp"
#include "services/ActionLog.hpp"
#include "services/Notifier.hpp"
#include "services/Settings.hpp"
#include "shell/LaunchTask.hpp"
#include "shell/MainWindow.hpp"
#include "shell/MenuBarLabel.hpp"
#include "widgets/ThemedRoot.hpp"
#include "widgets/VisibilityTracker.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QSystemTrayIcon>
#include <QTimer>

namespace tolvane {

TolvaneApp::TolvaneApp(Monitor& monitor, QStringList arguments, QObject* parent)
    : QObject(parent), monitor_(monitor), arguments_(std::move(arguments)),
      traceFile_(qEnvironmentVariable("TOLVANE_SHELL_TRACE")) {
    ActionLog::tightenPermissions();
    // Any click on one of our notifications opens the free-RAM page.
    connect(&monitor_.notifier(), &Notifier::openFreeRAM, this, [this] {
        monitor_.setPage(Page::freeRAM);
        openMainWindow();
    });
    tray_ = MenuBarLabel::create(monitor_, this);
    if (tray_) {
        trace("tray");
        connect(&tray_->tray(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) popover().toggle(tray_->tray().geometry());
        });
    }

    // A forced look is in place before the first window is shown (the launch
    // steps open the window first) and holds while windows come and go.
    if (arguments_.contains("--dark")) ThemedRoot::holdForLaunch(AppAppearance::dark);
    else if (arguments_.contains("--light")) ThemedRoot::holdForLaunch(AppAppearance::light);

    // From here, not from the tray: it runs without a tray host too.
    launchTask_ = new LaunchTask(monitor_, LaunchTask::steps(arguments_, monitor_.settings().welcomed()),
                                 {[this] { openMainWindow(); },
                                  [this](QSize size) {
                                      if (!window_) return;
                                      const QSize frame = window_->size() - window_->centralWidget()->size();
                                      window_->resize(size + frame);
                                  },
                                  [] { QCoreApplication::quit(); }},
                                 this);
    QTimer::singleShot(0, launchTask_, &LaunchTask::start);
    if (qEnvironmentVariable("TOLVANE_SHELL_TOUR") == "1") QTimer::singleShot(2000, this, &TolvaneApp::tour);
}

void TolvaneApp::tour() {
    std::vector<Page> pages;
    for (const auto& group : Pages::sidebarGroups()) pages.insert(pages.end(), group.pages.begin(), group.pages.end());
    openMainWindow();
    // One page every 300 ms: each is laid out and painted before the next replaces it.
    for (size_t i = 0; i <= pages.size(); ++i) {
        QTimer::singleShot(int(300 * (i + 1)), this, [this, pages, i] {
            if (i < pages.size()) {
                monitor_.setPage(pages[i]);
                return;
            }
            if (window_) window_->close();
            trace("tour done");
        });
    }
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
        window_ = new MainWindow(monitor_);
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

void TolvaneApp::trace(const QString& line) {
    if (traceFile_.isEmpty()) return;
    QFile file(traceFile_);
    if (file.open(QIODevice::Append)) file.write(line.toUtf8() + '\n');
}

} // namespace tolvane
