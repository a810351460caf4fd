// The running application around its one Monitor: the tray label (when the
// desktop has a tray host, made when one appears later) whose click toggles
// the popover, the main window (made on open, deleted on close with the
// caches its pages filled),
// notification clicks opening the free-RAM page, the action log's
// permissions, and the launch task started right after the event loop begins.
// Without a tray host a start opens the main window, so the app is never
// running unseen; a later start of the app hands its options over (`open`).
#pragma once

#include "monitor/Monitor.hpp"
#include "shell/LaunchTask.hpp"

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace tolvane {

class MainWindow;
class MenuBarLabel;
class PopoverView;
class TrayHost;

class TolvaneApp final : public QObject {
    Q_OBJECT
  public:
    TolvaneApp(Monitor& monitor, QStringList arguments, QObject* parent = nullptr);
    ~TolvaneApp() override;

    // The main window, made on first use after the last one closed.
    MainWindow& mainWindow();
    // Shows, raises and activates the main window.
    void openMainWindow();
    MenuBarLabel* tray() const { return tray_; }
    // The tray popover, made on first use.
    PopoverView& popover();
    LaunchTask* launchTask() const { return launchTask_; }

    // Runs the launch options of a later start (the whole command line, the
    // program first); the main window opens whatever they ask.
    void open(const QStringList& arguments);

    // What a reopened app is started with so that it shows what this one
    // showed: the main window's page while the window is open.
    QStringList relaunchArguments() const;

    // A popover picture, or a platform that puts nothing on screen: such a run
    // takes no part in the one-app-per-session rule and opens no window of
    // its own accord.
    static bool showsNothing(const QStringList& arguments);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void trace(const QString& line);
    void tour();
    void makeTray();
    LaunchTask::Hooks launchHooks();

    Monitor& monitor_;
    QStringList arguments_;
    QPointer<MainWindow> window_;
    QPointer<PopoverView> popover_;
    MenuBarLabel* tray_ = nullptr;
    TrayHost* trayHost_ = nullptr;
    LaunchTask* launchTask_ = nullptr;
    QString traceFile_;
};

} // namespace tolvane
