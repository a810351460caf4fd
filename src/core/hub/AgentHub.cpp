// The agent hub's face: its errors, its folder and file names, and the small
// files beside the state (policy.json, status.json). The transaction, the log
// and the rules have files of their own (see AgentHub.hpp).
#include "hub/AgentHub.hpp"

#include "platform/DataPaths.hpp"
#include "base/Files.hpp"
#include "platform/Users.hpp"

#include <algorithm>
#include <sys/stat.h>

namespace tolvane {

namespace {

// A status stamped further ahead than this is from a clock that went back.
constexpr double statusFutureTolerance = 5.0;

std::string hubErrorText(HubError::Code code, const std::string& detail) {
    switch (code) {
    case HubError::Code::busy: return "the agent hub is busy";
    case HubError::Code::unavailable: return "the agent hub folder can't be locked";
    case HubError::Code::unsaved: return "the agent hub could not save its state (" + detail + ")";
    case HubError::Code::foreignFolder: return "the agent hub folder " + detail + " belongs to another user";
    }
    return "agent hub error";
}

// policy.json and status.json: small, read often, and ignored as missing when
// anything is odd about them (a FIFO, a symlink, a device, too large).
std::optional<std::string> readSmallFile(const std::string& path) {
    auto contents = Files::readRegular(path, AgentHub::maxSmallFileBytes);
    if (!contents.ok()) return std::nullopt;
    Files::tightenOwned(path, contents.mode, contents.owner);
    return std::move(contents.bytes);
}

} // namespace

HubError::HubError(Code code, std::string detail)
    : std::runtime_error(hubErrorText(code, detail)), code_(code), detail_(std::move(detail)) {}

AgentHub::AgentHub(std::string directory, HubChecks checks, std::optional<double> lockWaitLimit)
    : directory_(std::move(directory)), checks_(std::move(checks)), lockWaitLimit_(lockWaitLimit) {
    if (const std::string data = platform::DataPaths::appSupport(); Files::parent(directory_) == data)
        dataFolder_ = data;
}

std::string AgentHub::defaultDirectory() { return platform::DataPaths::agents(); }

std::string AgentHub::stateFile() const { return Files::join(directory_, "state.json"); }
std::string AgentHub::statusFile() const { return Files::join(directory_, "status.json"); }
std::string AgentHub::policyFile() const { return Files::join(directory_, "policy.json"); }
std::string AgentHub::corruptionNotice() const { return Files::join(directory_, "corrupt-notice.txt"); }
std::string AgentHub::logFile() const { return Files::join(directory_, "log.jsonl"); }

AgentPolicy AgentHub::loadPolicy() const {
    if (const auto bytes = readSmallFile(policyFile()))
        if (const auto policy = HubJSON::decodePolicy(*bytes)) return *policy;
    return AgentPolicy{};
}

bool AgentHub::savePolicy(const AgentPolicy& policy) const {
    const auto bytes = HubJSON::encode(policy);
    if (!bytes) return false;
    Files::ensureDirectory(directory_, 0700);
    return Files::writeAtomically(policyFile(), *bytes, 0600);
}

bool AgentHub::saveStatus(const MachineStatus& status) const {
    const auto bytes = MachineStatusJSON::encode(status);
    if (!bytes) return false;
    Files::ensureDirectory(directory_, 0700);
    return Files::writeAtomically(statusFile(), *bytes, 0600);
}

std::optional<MachineStatus> AgentHub::freshStatus(double maxAge, TimePoint now) const {
    const auto bytes = readSmallFile(statusFile());
    if (!bytes) return std::nullopt;
    auto status = MachineStatusJSON::decode(*bytes);
    if (!status) return std::nullopt;
    const double age = now - status->measuredAt;
    if (!(maxAge >= age) || age < -statusFutureTolerance) return std::nullopt;
    return status;
}

bool AgentHub::hasActiveAgents(TimePoint now) const {
    const HubState state = read();
    return std::any_of(state.agents.begin(), state.agents.end(),
                       [&](const AgentRecord& a) { return now - a.lastSeen <= agentTimeout; });
}

} // namespace tolvane
