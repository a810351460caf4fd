// Tells whether the window holding it is really in sight and reports each
// change. An invisible child widget: it watches its top-level window (show,
// hide, state, activation, expose and close events), checks it again 0.3 s
// after each event and once a second, and reports false once when it is
// taken out of the window. Plain test: visible and not minimised; strict test
// also wants the window active or exposed.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace tolvane {

class VisibilityTracker final : public QWidget {
    Q_OBJECT
  public:
    VisibilityTracker(bool requireUnoccluded, std::function<void(bool)> changed, QWidget* parent = nullptr);
    ~VisibilityTracker() override;

    std::optional<bool> current() const { return current_; }
    // The test on a window, as the tracker applies it.
    static bool visible(const QWidget& window, bool requireUnoccluded);

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void attach();
    void check();
    void report(bool visible);

    bool requireUnoccluded_;
    std::function<void(bool)> changed_;
    QPointer<QWidget> window_;
    std::optional<bool> current_;
    QTimer poll_;
};

} // namespace tolvane
