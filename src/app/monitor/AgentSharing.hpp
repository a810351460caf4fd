// The app's side of the agent hub: the coordination state and the policy the
// pages show, the heavy-job slots held too long (listed, announced once,
// released when the user asks), the notice of a damaged state file, and the
// machine status that agents read while any of them is active. Runs on the
// GUI thread; every hub call waits at most the hub's lock wait.
#pragma once

#include "base/Time.hpp"
#include "hub/AgentHub.hpp"
#include "hub/HubRecords.hpp"
#include "hub/MachineStatus.hpp"

#include <QObject>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tolvane {

class Notifier;

// A heavy-job slot held too long while its holder's job still runs.
struct OverdueSlot {
    std::string id;
    std::string holder;
    std::string kind;
    TimePoint since = 0;
    std::vector<std::string> busyWith;
    bool operator==(const OverdueSlot&) const = default;

    // The overdue slots of `state` at `now`, in slot order.
    static std::vector<OverdueSlot> of(const HubState& state, TimePoint now);
};

class AgentSharing final : public QObject {
    Q_OBJECT
  public:
    AgentSharing(std::unique_ptr<AgentHub> hub, Notifier& notifier, std::function<TimePoint()> clock,
                 QObject* parent = nullptr);

    AgentHub& hub() { return *hub_; }
    const HubState& state() const { return state_; }
    const std::vector<OverdueSlot>& overdueSlots() const { return overdueSlots_; }

    const AgentPolicy& policy() const { return policy_; }
    // At start, without a signal: a missing or damaged policy reads as the
    // default level, written back.
    void loadPolicy();
    // Stores the policy; false when it could not be saved, and the published
    // policy is then the one read back from the file.
    bool setPolicy(const AgentPolicy& policy);

    // One system tick at `at`: expires lapsed slots, publishes the state and
    // the overdue slots, announces what is new, and stores `status()` for the
    // agents while any is active.
    void share(TimePoint at, const std::function<MachineStatus()>& status);
    // Releases an overdue slot for the user and logs it; a hub that can't be
    // changed leaves everything as it was.
    void releaseOverdue(const OverdueSlot& slot);

  Q_SIGNALS:
    void stateChanged();
    void policyChanged();
    void overdueSlotsChanged();

  private:
    void checkOverdue(const HubState& state, TimePoint at);
    void announceCorruption();

    std::unique_ptr<AgentHub> hub_;
    Notifier& notifier_;
    std::function<TimePoint()> clock_;
    AgentPolicy policy_;
    HubState state_;
    std::vector<OverdueSlot> overdueSlots_;
    std::set<std::string> notifiedOverdue_;
    std::set<std::string> announcedCorruptions_;
};

} // namespace tolvane
