// The user's running desktop applications for the process analysis: the
// systemd user scopes resolved to their desktop entries, the one whose window
// is active (X11) marked frontmost.
#pragma once

#include "processes/ProcessSnapshot.hpp"

#include <optional>
#include <sys/types.h>
#include <vector>

namespace tolvane::RunningApps {
// Any thread: the applications without the frontmost mark.
std::vector<RunningApp> list();
// GUI thread: the pid of the active window's owner, when the display says.
std::optional<pid_t> frontmostPid();
// Marks the app whose pid is `frontmost` (or, when none has it, the app whose
// unit holds that process); every other app is unmarked.
void markFrontmost(std::vector<RunningApp>& apps, std::optional<pid_t> frontmost);
} // namespace tolvane::RunningApps
