// One reading of the process table with the indexes every builder shares.
#include "processes/ProcessTable.hpp"

namespace tolvane {

ProcessTable::ProcessTable(const std::vector<ProcessRecord>& records, CPUMap cpu)
    : records_(&records), byPID_(ProcessTree::byPID(records)), children_(ProcessTree::children(records)),
      cpu_(std::move(cpu)) {
    keys_.reserve(records.size());
    for (const auto& record : records) keys_.push_back(record.key());
}

const ProcessRecord* ProcessTable::find(int32_t pid) const {
    const auto it = byPID_.find(pid);
    return it == byPID_.end() ? nullptr : it->second;
}

double ProcessTable::cpuOf(int32_t pid) const {
    const auto it = cpu_.find(pid);
    return it == cpu_.end() ? 0.0 : it->second;
}

} // namespace tolvane
