// The settings page's general tab: the language picker, the row offering to
// reopen the app in a newly chosen language, and the switch that opens the
// app at login with the line that tells why a change failed.
#pragma once

#include "services/AppLanguage.hpp"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace tolvane {

class Settings;
class LabeledRow;
class PickerRow;
class ToggleRow;

class GeneralTab : public QWidget {
    Q_OBJECT
  public:
    // `launchLanguage`: the stored choice when the page was created.
    // `relaunch` starts the new instance; without one, the running program
    // after this process has ended, with no arguments.
    GeneralTab(Settings& settings, AppLanguage::Choice launchLanguage, AppLanguage::Relauncher relaunch = {},
               QWidget* parent = nullptr);

    // Reads the login item's real state into the switch, without acting on it.
    void showLoginState();
    // Registers or unregisters the app as a login item; shows the error and
    // the real state when that fails.
    void toggleLaunchAtLogin(bool on);

  private:
    void choose(AppLanguage::Choice choice);
    void relaunch();

    Settings& settings_;
    AppLanguage::Relauncher relaunch_;
    AppLanguage::Choice language_;
    AppLanguage::Choice launchLanguage_;
    PickerRow* languageRow_;
    LabeledRow* relaunchRow_;
    QLabel* relaunchError_;
    ToggleRow* loginRow_;
    QLabel* loginError_;
};

} // namespace tolvane
