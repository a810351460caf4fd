// One reading of the process table as every step of one analysis sees it:
// the records in table order with their process keys, the pid index, the
// children map and the CPU figures, built once and handed to each builder.
#pragma once

#include "processes/ProcessRecord.hpp"
#include "processes/ProcessTree.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tolvane {

class ProcessTable final {
  public:
    // A view of `records`, which must outlive it.
    explicit ProcessTable(const std::vector<ProcessRecord>& records, CPUMap cpu = {});
    ProcessTable(const std::vector<ProcessRecord>&& records, CPUMap cpu = {}) = delete;

    const std::vector<ProcessRecord>& records() const { return *records_; }
    const ProcessTree::ByPID& byPID() const { return byPID_; }
    const ProcessTree::Children& children() const { return children_; }
    const CPUMap& cpu() const { return cpu_; }
    // The CPU figures arrive after the keys they are measured by.
    void setCPU(CPUMap cpu) { cpu_ = std::move(cpu); }

    // The first record with this pid; none when the reading has no such pid.
    const ProcessRecord* find(int32_t pid) const;
    // The record's parent in this reading, if it has one.
    const ProcessRecord* parent(const ProcessRecord& record) const { return find(record.ppid); }
    // CPU percent of a pid; 0 without a figure.
    double cpuOf(int32_t pid) const;
    // `record.key()`, formatted once per reading; `record` is one of `records()`.
    const std::string& key(const ProcessRecord& record) const { return keys_[size_t(&record - records_->data())]; }

    // Bounded walks and sums over this reading (see ProcessTree).
    std::vector<int32_t> walk(const std::vector<int32_t>& start, size_t cap) const {
        return ProcessTree::walk(start, children_, cap);
    }
    uint64_t footprint(const std::vector<int32_t>& pids) const { return ProcessTree::footprint(pids, byPID_); }
    double cpu(const std::vector<int32_t>& pids) const { return ProcessTree::cpu(pids, cpu_); }

  private:
    const std::vector<ProcessRecord>* records_;
    std::vector<std::string> keys_; // parallel to the records
    ProcessTree::ByPID byPID_;
    ProcessTree::Children children_;
    CPUMap cpu_;
};

} // namespace tolvane
