// Decides whether a process may be stopped, and if not, says why in words the
// user reads: parts of the operating system and the desktop session, this
// program itself, the Claude app and Claude Code sessions are protected.
#pragma once

#include "platform/Root.hpp"
#include "processes/ProcessRecord.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tolvane {

struct ProcessRow;

namespace ProcessGuard {

// No value: the process may be stopped. A text: the reason it may not.
std::optional<std::string> reason(int32_t pid, const std::string& name, const std::string& path, bool isClaudeCode,
                                  int32_t selfIdentifier);
std::optional<std::string> reason(const ProcessRecord& record, int32_t selfIdentifier);
// A row of the process snapshot; Claude Code when the row's kind says so.
std::optional<std::string> reason(const ProcessRow& row, int32_t selfIdentifier);

// Reads the process afresh (path and arguments included) and applies the
// guard; no value when the process can't be read.
std::optional<std::string> currentReason(int32_t pid, int32_t selfIdentifier,
                                         const platform::Root& root = platform::Root());

} // namespace ProcessGuard
} // namespace tolvane
