// The files that describe background jobs on this system: systemd unit files
// (with their enablement and masking resolved) and desktop autostart entries.
#pragma once

#include "platform/Root.hpp"

#include <string>
#include <vector>

namespace tolvane::platform {

struct JobFile {
    enum class Format { systemdUnit, desktopEntry };
    Format format = Format::systemdUnit;
    std::string path;     // where the description was found (outside any test root)
    std::string text;     // its contents, links followed
    bool enabled = false; // a unit linked from a *.wants or *.requires folder
};

// The service units of a systemd unit folder, in name order: regular files and
// links at its top level, and units only linked from its *.wants and
// *.requires folders (reported at the first such link). Masked units (empty,
// or linked to /dev/null) and unreadable ones are left out. Paths in the
// user's home folder are the user's own files, read as they are; every other
// path (the folder or a link's target) is a system path read under `root`.
std::vector<JobFile> systemdUnits(const std::string& folder, const Root& root = Root());

// The *.desktop entries of an autostart folder, in name order; unreadable ones
// left out. Paths are read as for systemdUnits.
std::vector<JobFile> autostartEntries(const std::string& folder, const Root& root = Root());

} // namespace tolvane::platform
