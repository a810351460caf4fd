// The background items page: the autostart entries and systemd units found
// on the machine, by scope, with a notice that finding one does not mean it
// runs and a button to the desktop's startup-applications settings.
#pragma once

#include "machine/BackgroundModel.hpp"
#include "services/RevealInFileManager.hpp"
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
    // `done` hears whether the settings or the autostart folder came up.
    static void openStartupSettings(RevealDone done = {});

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void scheduleReload();
    void reload();
    QWidget* notice();
    QWidget* placeholderLabel(BackgroundModel::Placeholder placeholder);
    QWidget* scopeSection(const BackgroundModel::Group& group);

    Monitor& monitor_;
    bool reloadPending_ = false;
    bool reading_ = true;     // no list read since the page was made
    bool openFailed_ = false; // the last "open startup applications" found nothing to open
};

} // namespace tolvane
