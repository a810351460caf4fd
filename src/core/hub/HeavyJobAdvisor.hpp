// Advice before a heavy job: go, wait, no or unknown, with a reason for the
// agent and a time to ask again. Advice only: it grants nothing; the slot is
// taken through the agent hub.
#pragma once

#include "hub/AgentHub.hpp"
#include "hub/MachineStatus.hpp"
#include "inventory/OptimizationProfile.hpp"
#include "base/Time.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace tolvane {

struct CanStartAdvice {
    std::string decision;                       // "go", "wait", "no" or "unknown"
    std::string reason;                         // one English sentence for the agent
    std::optional<long long> retryAfterSeconds; // absent for "go" and "unknown"
    std::optional<std::string> confidence;      // "low" when the status lacks pressure or swap rate

    bool operator==(const CanStartAdvice&) const = default;
};

// JSON keys are the field names; absent optionals are left out.
nlohmann::json toJSON(const CanStartAdvice& advice);

// A heavy-job slot held by another agent: who, and the seconds until its lease ends.
struct HeavyHolder {
    std::string holder;
    long long secondsLeft = 0;

    bool operator==(const HeavyHolder&) const = default;
};

namespace HeavyJobAdvisor {

// The rules in order, first match wins: no data; badly short of RAM; a lapsed
// slot whose job still runs; light jobs go; another holder; agents queued
// ahead; strained; go. `now` does not change the decision.
CanStartAdvice advise(HeavyKind kind, const std::optional<MachineStatus>& status, const OptimizationProfile& profile,
                      const std::vector<HeavyHolder>& otherHolders, long long queueAhead,
                      const std::optional<std::string>& busyHolder, TimePoint now);

// Heavy-job slots on the machine: one, whatever the profile.
int capacity(const OptimizationProfile& profile);

} // namespace HeavyJobAdvisor
} // namespace tolvane
