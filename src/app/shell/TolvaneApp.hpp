// The running application around its one Monitor: the tray label (when the
// desktop has a tray host) whose click toggles the popover, the main window
// (made on open, deleted on close with the caches its pages filled),
// notification clicks opening the free-RAM page, the action log's
// permissions, and the launch task started right after the event loop begins.
#pragma once

#include "monitor/Monitor.hpp"

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace tolvane {

class LaunchTask;
class MainWindow;
class MenuBarLabel;
class PopoverView;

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

  private:
    void trace(const QString& line);
    void tour();

    Monitor& monitor_;
    QStringList arguments_;
    QPointer<MainWindow> window_;
    QPointer<PopoverView> popover_;
    MenuBarLabel* tray_ = nullptr;
    LaunchTask* launchTask_ = nullptr;
    QString traceFile_;
};

} // namespace tolvane
