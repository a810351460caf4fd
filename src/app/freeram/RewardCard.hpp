// The result card after a quit batch or a force quit: a ring and checkmark,
// the estimated memory freed counting up, how many items closed and did not,
// the measured change of RAM and swap once known, and the last 7 days' total
// from the action log. It closes itself after a delay through its own timer;
// an update of the same summary redraws it without animation.
#pragma once

#include "monitor/Monitor.hpp"

#include <QLabel>
#include <QWidget>

#include <atomic>
#include <functional>
#include <optional>

class QToolButton;
class QVariantAnimation;

namespace tolvane {

// A byte count shown with Format::bytes and digits of equal width; negative shows 0 MB.
class CountUpBytes : public QLabel {
    Q_OBJECT
  public:
    explicit CountUpBytes(double value = 0, QWidget* parent = nullptr);
    void setValue(double value);
    double value() const { return value_; }
    static QString text(double value);

  private:
    double value_ = 0;
};

class RewardCard : public QWidget {
    Q_OBJECT
  public:
    struct Week {
        uint64_t bytes = 0;
        int count = 0;
        bool operator==(const Week&) const = default;
    };
    // Closed-item totals of the newest 300 log entries of the 7 days up to `now`.
    static Week weekTotal(TimePoint now, const QString& logFile = {});
    // Format::bytes of the magnitude, "-" before a negative amount.
    static QString signed_(int64_t n);

    // Milliseconds until the card closes itself; tests shorten it.
    static inline std::atomic<int> closeDelay{20000};
    // Forced reduced motion; unset reads the desktop's enable-animations.
    static std::optional<bool>& reduceMotionOverride();
    static bool reduceMotion();

    RewardCard(Monitor& monitor, const FreedSummary& summary, std::function<void()> close,
               std::function<void()> openLog, QWidget* parent = nullptr);

    // The shown fraction of the appearance animation (0 … 1).
    double progress() const { return progress_; }
    // As tall as the wrapped lines need at the host's card width.
    QSize sizeHint() const override;
    // The painted card inside the room its shadow takes.
    QRect panelRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void setSummary(const FreedSummary& summary);
    void setProgress(double p);
    void tint();

    Monitor& monitor_;
    FreedSummary summary_;
    std::function<void()> close_;
    double progress_ = 0;
    bool started_ = false;
    Week week_;
    QWidget* badge_ = nullptr;
    CountUpBytes* figure_ = nullptr;
    QLabel* closed_ = nullptr;
    QWidget* failedRow_ = nullptr;
    QLabel* failed_ = nullptr;
    QLabel* warn_ = nullptr;
    QToolButton* log_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    QLabel* measure_ = nullptr;
    QLabel* weekLine_ = nullptr;
    QVariantAnimation* animation_ = nullptr;
};

} // namespace tolvane
