// The background items page: the autostart entries and systemd units found
// on the machine, by scope, with a notice that finding one does not mean it
// runs and a button to the desktop's startup-applications settings.
#pragma once

#include "widgets/PageContainer.hpp"

#include <QStringList>

namespace tolvane {

class Monitor;

class BackgroundPage final : public PageContainer {
    Q_OBJECT
  public:
    explicit BackgroundPage(Monitor& monitor, QWidget* parent = nullptr);

    // The desktop's startup-applications settings as program and arguments;
    // empty when none is installed (the autostart folder is shown instead).
    static QStringList startupSettingsCommand();
    static void openStartupSettings();

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void reload();

    Monitor& monitor_;
    bool reloadPending_ = false;
};

} // namespace tolvane
