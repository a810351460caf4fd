// Whether a process is a Claude Code session, told from its executable, its
// name and its command line alone: what the work classifier and the
// development-process judgements both ask of a record.
#pragma once

#include "processes/ProcessRecord.hpp"

namespace tolvane::ClaudeCodeProcess {

// A Claude Code session process: the "claude" executable or name, or a
// script runner (node, bun, deno, python) titled "claude", running a script
// named claude or the Claude Code package.
bool matches(const ProcessRecord& record);

} // namespace tolvane::ClaudeCodeProcess
