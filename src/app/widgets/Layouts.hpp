// Helpers for views that rebuild their contents from the model: emptying a
// layout safely, showing new children at once, and folding a burst of change
// signals into one rebuild.
#pragma once

#include <functional>

class QLayout;
class QObject;

namespace tolvane {

namespace Layouts {
// Takes every item out of `layout`. Widgets are hidden now and deleted on the
// next event-loop turn: one of them may be the button whose click asked for
// the rebuild.
void clear(QLayout* layout);
// Shows the layout's widgets now; a layout would show new children only on
// the next event-loop turn, and a grab right after the rebuild must see them.
void showAll(QLayout* layout);
} // namespace Layouts

// Any number of requests before the next event-loop turn lead to one call of
// `rebuild` on that turn; nothing runs once `owner` is gone.
class RebuildLater {
  public:
    RebuildLater(QObject* owner, std::function<void()> rebuild) : owner_(owner), rebuild_(std::move(rebuild)) {}
    void request();

  private:
    QObject* owner_;
    std::function<void()> rebuild_;
    bool pending_ = false;
};

} // namespace tolvane
