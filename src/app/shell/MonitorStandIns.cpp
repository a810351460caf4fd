// Weak stand-ins for Monitor operations the shell calls before the Monitor
// defines them: the Monitor's own (strong) definitions replace these at link
// time, so this file goes away as soon as those exist.
#include "monitor/Monitor.hpp"

namespace tolvane {

__attribute__((weak)) void Monitor::setLastFreed(std::optional<FreedSummary> summary) {
    lastFreed_ = std::move(summary);
    Q_EMIT lastFreedChanged();
}

__attribute__((weak)) void Monitor::setPendingForceQuit(std::optional<QuitCandidate> candidate) {
    pendingForceQuit_ = std::move(candidate);
    Q_EMIT pendingForceQuitChanged();
}

__attribute__((weak)) void Monitor::forceQuit(const QuitCandidate& candidate) {
    if (sources_.forceQuit) sources_.forceQuit(candidate);
}

} // namespace tolvane
