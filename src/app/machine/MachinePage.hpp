// The machine page: what this machine is (hero, summary cards, memory, detail
// cards, tools, the optimization profile) and its live state, read off the GUI
// thread every 5 s while the page is shown; "Quét lại" scans the hardware again.
#pragma once

#include "inventory/DisplayInfo.hpp"
#include "inventory/MacLive.hpp"

#include <QFutureWatcher>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace tolvane {

class Monitor;

class MachinePage : public QWidget {
    Q_OBJECT
  public:
    // Runs on the thread pool.
    using LiveReader = std::function<MacLive(TimePoint)>;
    // Runs on the GUI thread; a non-empty list replaces the reading's displays.
    using ScreenReader = std::function<std::vector<DisplayInfo>()>;

    explicit MachinePage(Monitor& monitor, QWidget* parent = nullptr);
    MachinePage(Monitor& monitor, LiveReader reader, ScreenReader screens, QWidget* parent = nullptr);
    ~MachinePage() override;

    const std::optional<MacLive>& live() const { return live_; }
    // Qt's screens as displays: built-in when the connector is eDP, LVDS or DSI.
    static std::vector<DisplayInfo> qtScreens();

    static constexpr int liveInterval = 5000;

  Q_SIGNALS:
    void liveChanged();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void readLive();
    void rebuild();
    QWidget* hero();
    QWidget* summaryCards();
    QWidget* memoryCard();
    QWidget* scanFooter();

    Monitor& monitor_;
    LiveReader reader_;
    ScreenReader screens_;
    std::optional<MacLive> live_;
    QFutureWatcher<MacLive>* watcher_ = nullptr;
    QTimer next_;
    bool running_ = false;
    bool rebuilding_ = false;
    QWidget* content_ = nullptr;
    QVBoxLayout* sections_ = nullptr;
};

} // namespace tolvane
