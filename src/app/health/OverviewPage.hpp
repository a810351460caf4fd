// The first page of the main window: the health ring with the headline advice,
// the RAM, swap and session-room cards, the CPU/disk/freshness line and the six
// largest candidates with their status. Stateless: rebuilt from the Monitor at
// every change; its only actions switch pages.
#pragma once

#include "monitor/Monitor.hpp"
#include "processes/SessionHeadroom.hpp"
#include "widgets/Layouts.hpp"
#include "widgets/PageContainer.hpp"

#include <optional>
#include <string>

namespace tolvane {

class OverviewPage : public PageContainer {
    Q_OBJECT
  public:
    explicit OverviewPage(Monitor& monitor, QWidget* parent = nullptr);

    struct Room {
        QString value;
        std::string colour; // a Theme colour name
        bool operator==(const Room&) const = default;
    };
    // The session-room card's value; no state = no budget.
    static Room room(const std::optional<SessionHeadroom::State>& state);
    // The RAM card's share of memory in use (0 for a total of 0, at most 100 %).
    static QString ramValue(const Memory& memory);
    static QString ramSubtitle(const Memory& memory);
    // Orange for warning, red for critical, else `fallback`.
    static std::string levelColour(const std::map<Metric, Level>& levels, Metric metric, std::string fallback);

  protected:
    // Colours resolved while building follow a new appearance.
    void changeEvent(QEvent* event) override;

  private:
    void scheduleRebuild();
    void rebuild();
    QWidget* sessionRoomCard(const SystemSnapshot& s);
    QWidget* secondaryLine(const SystemSnapshot& s);
    QWidget* topRAMUsers();

    Monitor& monitor_;
    QWidget* content_ = nullptr;
    RebuildLater rebuildLater_{this, [this] { rebuild(); }};
};

} // namespace tolvane
