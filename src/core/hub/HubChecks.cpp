// The hub's process probes on the live process table.
#include "hub/HubChecks.hpp"

#include "platform/ProcFS.hpp"
#include "platform/Users.hpp"
#include "processes/HeavyJobDetector.hpp"
#include "processes/ProcessReader.hpp"
#include "processes/ProcessTable.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <poll.h>
#include <unordered_map>

namespace tolvane {

namespace {

// Descendants visited at most per question, so a huge tree can't stall the hub lock.
constexpr size_t maxDescendants = 2000;

bool liveIsAlive(const ProcessIdentity& identity) {
    // pid 1 (and 0) are never an agent's process.
    return identity.pid >= 2 && identity.isSameProcess(platform::currentUser());
}

// Every transaction asks about every registered MCP server. The first answer
// reads /proc; the process is then held by a pidfd, which becomes readable
// when it ends: later answers are one poll, exact, and safe from pid reuse.
class LivenessProbe {
  public:
    ~LivenessProbe() {
        for (const auto& [identity, held] : held_) platform::ProcFS::closeDescriptor(held.fd);
    }

    bool isAlive(const ProcessIdentity& identity) {
        std::lock_guard guard(mutex_);
        if (const auto found = held_.find(identity); found != held_.end()) {
            pollfd poll{found->second.fd, POLLIN, 0};
            if (::poll(&poll, 1, 0) == 0) {
                found->second.used = ++uses_;
                return true;
            }
            platform::ProcFS::closeDescriptor(found->second.fd); // ended (or the descriptor broke: ask afresh)
            held_.erase(found);
            if (poll.revents & POLLIN) return false;
        }
        if (!liveIsAlive(identity)) return false;
        bool unsupported = false;
        const int fd = platform::ProcFS::pidfdOpen(identity.pid, unsupported);
        if (fd < 0) return unsupported; // gone meanwhile, or a kernel without pidfds: /proc again next time
        // The pid may have passed to another process between the two calls.
        if (!liveIsAlive(identity)) {
            platform::ProcFS::closeDescriptor(fd);
            return false;
        }
        if (held_.size() >= maxHeld) { // at most a few dozen agents are registered at once
            auto oldest = std::min_element(held_.begin(), held_.end(),
                                           [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
            platform::ProcFS::closeDescriptor(oldest->second.fd);
            held_.erase(oldest);
        }
        held_[identity] = {fd, ++uses_};
        return true;
    }

  private:
    static constexpr size_t maxHeld = 64;
    struct Held {
        int fd = -1;
        uint64_t used = 0;
    };
    std::mutex mutex_;
    std::unordered_map<ProcessIdentity, Held> held_;
    uint64_t uses_ = 0;
};

std::vector<std::string> liveHeavyJobsUnder(const ProcessIdentity& identity) {
    if (!liveIsAlive(identity)) return {};
    ProcessReader::ArgumentCache cache;
    const std::vector<ProcessRecord> table = ProcessReader::readAll(cache);
    const ProcessTree::Children children = ProcessTree::children(table);
    const auto direct = children.find(identity.pid);
    if (direct == children.end()) return {};
    std::vector<int32_t> start;
    for (const ProcessRecord* child : direct->second) start.push_back(child->pid);
    std::vector<int32_t> visited = ProcessTree::walk(start, children, maxDescendants);
    std::sort(visited.begin(), visited.end());

    std::vector<ProcessRecord> below;
    CPUMap cpu;
    for (const ProcessRecord& record : table) {
        if (record.pid == identity.pid || !std::binary_search(visited.begin(), visited.end(), record.pid)) continue;
        below.push_back(record);
        // Full CPU for everyone, so no job is passed over for being quiet right now.
        cpu[record.pid] = 100;
    }
    std::vector<std::string> kinds;
    for (const HeavyJob& job : HeavyJobDetector::jobs(ProcessTable(below, std::move(cpu)))) kinds.push_back(job.kind);
    return kinds;
}

} // namespace

HubChecks HubChecks::live() {
    auto probe = std::make_shared<LivenessProbe>();
    return HubChecks{[probe](const ProcessIdentity& identity) { return probe->isAlive(identity); }, liveHeavyJobsUnder};
}

} // namespace tolvane
