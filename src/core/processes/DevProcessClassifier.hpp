// Small judgements about one development process (its program name, the
// words of its command line, runtime, shell, test browser, AI agent, server
// framework, short command and project), shared by the agent-session,
// development-server, MCP-server and heavy-job detectors so they all judge
// a process alike.
#pragma once

#include "processes/ProcessRecord.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tolvane::DevProcessClassifier {

using NameSet = std::unordered_set<std::string_view>;

// Language runtimes and script runners whose processes may be servers.
const NameSet& runtimes();
// Shells and wrappers skipped when looking for who started a process.
const NameSet& shell();
// Background services that count as development servers without being runtimes.
const NameSet& devServices();
// Package runners and runtimes that start the real program.
const NameSet& launchers();
// Name candidate → display name of the server kind.
const std::unordered_map<std::string_view, std::string_view>& knownKinds();

// The executable's file name, else the process name.
std::string fileName(const ProcessRecord& record);

// The command-line words worth reading: blank words dropped, and a first
// word holding spaces (that is not an absolute path) split at them.
std::vector<std::string> arguments(const ProcessRecord& record);

// A short program name for a command-line word: its file name without a
// script suffix and without a trailing "-cli".
std::string commandName(std::string_view word);

bool isRuntime(const ProcessRecord& record);
bool isShell(const ProcessRecord& record);
// A browser that an end-to-end test tool downloaded and drives.
bool isTestBrowser(const ProcessRecord& record);

// The display name of the command-line AI agent the process is, if any.
std::optional<std::string> agentName(const ProcessRecord& record);

// The names under which the process may be known, in order of appearance
// (repeats possible).
std::vector<std::string> nameCandidates(const ProcessRecord& record);

// The framework or tool the process itself reveals (launchers excluded).
std::optional<std::string> specificKind(const ProcessRecord& record);

// The display kind of a server rooted at `root`; `tree` holds the root's
// descendants in collection order, without the root.
std::string serverKind(const ProcessRecord& root, std::span<const ProcessRecord* const> tree);
std::string serverKind(const ProcessRecord& root, const std::vector<ProcessRecord>& tree);

// The tool name of a toolchain program's file name: without a target-triplet
// prefix ("x86_64-linux-gnu-ld.bfd" → "ld.bfd", "aarch64-linux-gnu-gcc" →
// "gcc") and without a version suffix ("gcc-12" → "gcc", "ld.lld-15" →
// "ld.lld"). A prefix counts only when its first part names a processor
// architecture, so "my-ld" stays as it is.
std::string toolchainName(std::string_view file);

// A compiler, assembler or linker at work: GCC's drivers and passes (cc1,
// cc1plus, collect2 …), the binutils, LLVM and mold linkers, clang, rustc,
// swiftc and javac, also behind a triplet prefix or with a version suffix;
// Go's compile and link only while they work in a go-build folder. Names that
// other programs share ("as", "ld", "cc") count only by the executable's own
// file name, never by a command name alone.
bool isCompiler(const ProcessRecord& record);

// A JVM compiler daemon that builds between requests (Kotlin's compile
// daemon), told by its command line.
bool isCompilerDaemon(const ProcessRecord& record);

// The command in at most four words and 60 characters, for display.
std::string commandSummary(const ProcessRecord& record);

// The folder name to show for a server: its working directory unless that
// is "/" or `home`, else the project that holds its node_modules.
std::optional<std::string> projectName(const std::optional<std::string>& directory, const ProcessRecord& root,
                                       std::string_view home);
// Same, with the current user's home folder.
std::optional<std::string> projectName(const std::optional<std::string>& directory, const ProcessRecord& root);

// Text helpers used by the functions above, exposed for the other detectors.
bool isHorizontalBlank(std::string_view text);
std::string_view trimHorizontal(std::string_view text);
} // namespace tolvane::DevProcessClassifier
