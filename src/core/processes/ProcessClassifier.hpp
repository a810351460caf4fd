// Sorts the processes of one reading into work categories and names the item
// each belongs to. Processes that say little by themselves (runtimes, helper
// processes) take the kind of their nearest meaningful ancestor.
#pragma once

#include "processes/ProcessRecord.hpp"
#include "processes/WorkCategory.hpp"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tolvane {

// The fixed item names; the localized ones are looked up once.
namespace ItemName {
const std::string& appClaude();
const std::string& claudeVM();
const std::string& claudeCode();
const std::string& xcode();
const std::string& simulator();
const std::string& compile();
const std::string& gradle();
const std::string& emulator();
const std::string& androidStudio();
const std::string& dockerDesktop();
const std::string& dockerVM();
const std::string& otherVM();
const std::string& system();
} // namespace ItemName

namespace ProcessClassifier {

// The kind of one record, and whether that kind says little by itself.
std::pair<Classification, bool> classifyOne(const ProcessRecord& record);

// The kind of every record of one reading, keyed by pid.
std::unordered_map<int32_t, Classification> classify(const std::vector<ProcessRecord>& records);

} // namespace ProcessClassifier
} // namespace tolvane
