// The tray popover's window: a frameless popup holding PopoverContent, shown
// under the tray icon (or near the pointer when the tray reports no place),
// kept on the screen and no taller than it, closed by Escape or a click
// outside, and reporting "popover" visibility to the Monitor while it is on
// screen.
#pragma once

#include "monitor/Monitor.hpp"

#include <QRect>
#include <QWidget>

#include <functional>

namespace tolvane {

class PopoverContent;

class PopoverView final : public QWidget {
    Q_OBJECT
  public:
    PopoverView(Monitor& monitor, std::function<void()> openWindow, QWidget* parent = nullptr);

    // Shows the popover at `anchor` (the tray icon's geometry; empty when
    // unknown), or hides it when it is showing.
    void toggle(const QRect& anchor);
    // Where a popover of `size` goes for `anchor`, else for `cursor`, inside `screen`.
    static QPoint placement(QSize size, const QRect& anchor, QPoint cursor, const QRect& screen);
    PopoverContent& content() { return *content_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    Monitor& monitor_;
    PopoverContent* content_;
    qint64 hiddenAt_ = 0;
};

} // namespace tolvane
