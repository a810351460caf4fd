// What the tray popover draws, 320 px wide and as tall as its content (or as
// the height it is limited to, the part above the footer then scrolling): the
// health head with the palette button, a slot for the inbox strip, then (once
// the first system sample exists, a spinner before) the advice card, the RAM,
// swap and AI-session cells, the swap history and the four largest items, and
// the footer. Rebuilt from the Monitor on every change it shows; its controls
// only set Monitor state and open the main window, never quit anything.
#pragma once

#include "monitor/Monitor.hpp"

#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace tolvane {

class PopoverContent final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int width = 320;
    // `openWindow` shows, raises and activates the main window "chinh".
    PopoverContent(Monitor& monitor, std::function<void()> openWindow, QWidget* parent = nullptr);

    // Builds the body again from the Monitor's current state now.
    void rebuild();
    // At most `height` tall (unlimited by default): the footer stays whole
    // and the part above it scrolls.
    void limitHeight(int height);

  private:
    void scheduleRebuild();
    void applyLimit();
    QWidget* head(const struct PopoverModel& model);
    QWidget* cells(const struct PopoverModel& model);
    QWidget* history(const struct PopoverModel& model);
    QWidget* topApps(const struct PopoverModel& model);
    QWidget* foot();
    QWidget* footer();
    void open() const;

    Monitor& monitor_;
    std::function<void()> openWindow_;
    QScrollArea* scroll_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* foot_ = nullptr;
    int limit_ = QWIDGETSIZE_MAX;
    bool pending_ = false;
};

} // namespace tolvane
