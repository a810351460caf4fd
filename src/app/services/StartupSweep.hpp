// What writers killed mid-write (a crash, a kill, a power loss) left in the
// app's own folders, removed once at start: a writer sweeps only beside a
// file it writes again, so a temporary of a file that no longer changes
// stayed for good, and Qt never sweeps the temporaries it saves settings
// through.
#pragma once

#include <QString>

#include <string>
#include <vector>

namespace tolvane::StartupSweep {

// The data folders (measurements, agent hub, black box, the folder above
// them) and the folder of `settingsFile`, each once.
std::vector<std::string> folders(const QString& settingsFile);

// Sweeps them with the writers' own rule (Files::sweepStaleTemporariesIn):
// our temporaries and the settings file's "<name>.XXXXXX" ones, regular files
// of this user untouched for more than an hour. The number of files removed.
size_t run(const QString& settingsFile);

} // namespace tolvane::StartupSweep
