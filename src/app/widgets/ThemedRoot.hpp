// Keeps one root window in step with the stored look: applies the stored
// appearance to the whole application when the root is shown and whenever the
// setting changes, tints the root with the stored accent, and asks the root to
// rebuild its content when the accent changes (views read the accent while
// they are built).
#pragma once

#include "widgets/AppAppearance.hpp"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace tolvane {

class Settings;

class ThemedRoot final : public QObject {
    Q_OBJECT
  public:
    ThemedRoot(QWidget& root, Settings& settings, std::function<void()> rebuild);

    // The stored appearance, applied now.
    void applyStoredAppearance();
    // What a root applies when it is shown: the launch option's appearance
    // if one is held, else the stored one.
    static void applyForShow(const Settings& settings);

    // A launch option's appearance, applied now and kept when roots are
    // shown, until the user picks an appearance (none clears it).
    static void holdForLaunch(std::optional<AppAppearance> appearance);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void tint();
    QPointer<QWidget> root_;
    Settings& settings_;
    std::function<void()> rebuild_;
};

} // namespace tolvane
