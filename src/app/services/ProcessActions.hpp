// Quitting what the user picked: apps (their windows asked to close, else
// SIGTERM), the simulator (through its control tool) and groups of processes
// (SIGTERM; force = SIGKILL), always through the pinned process identity.
// Stateless and blocking: called on thread-pool threads only.
#pragma once

#include "platform/Subprocess.hpp"
#include "processes/QuitCandidate.hpp"

#include <string>
#include <vector>

namespace tolvane::ProcessActions {

// Starts `arguments` (never through a shell; the first is the program: a
// path, or a name looked up on PATH) with stdin /dev/null and stderr
// discarded, and reads its output (up to 16 MiB), made valid UTF-8. After
// `timeout` seconds (at once for a negative or NaN time) its process group
// is ended (SIGTERM, then SIGKILL 5 s later); the child is always reaped.
platform::Subprocess::Result runCommand(const std::vector<std::string>& arguments, double timeout = 30);

// What a quit found when it came to the candidate: something of it still
// running (and so asked or signalled), or nothing left to stop, every process
// it names having ended (a zombie, or a pid that another process holds now,
// included) before anything was sent.
enum class Found { running, ended };

// Each identity is checked just before it is signalled, against a descriptor
// that pins the process. Nothing is sent for a candidate with a blocked reason.
Found quitAll(const QuitCandidate& candidate);
Found forceQuit(const QuitCandidate& candidate);
// Whether every process the candidate names has ended. False for a candidate
// that names none, and for the simulator, whose devices can't be told cheaply.
bool hasEnded(const QuitCandidate& candidate);
// Whether any identity of the candidate still names the same live process (an
// ended one its parent has not collected yet counts as gone). The simulator
// counts as running while its control tool can't list the booted devices.
bool isRunning(const QuitCandidate& candidate);

} // namespace tolvane::ProcessActions
