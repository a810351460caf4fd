// What a process tracker's reading reads again, decided from what it read
// before: pure functions of the values read, so each rule is tested as a
// table of cases without the machine.
#pragma once

namespace tolvane::ProcessReader {

// Where a file the tracker keeps open ends up. The kernel hands out the
// lowest free descriptor, so a file is opened where it lands.
enum class KeptFilePlace {
    stay,     // where it landed
    moveUp,   // copied to `lowest` or above, the landed copy closed
    readOnce, // read, closed, not kept
};
// Kept files take the descriptors below `low` where they are free and stay
// clear of [low, lowest), which the program's own files keep for
// themselves (0 for `lowest` allows everywhere). A file that lands there is
// moved up only for a process that lived through one interval (`settled`):
// a process first met may well be gone at the next reading, and the move
// costs two calls more than reading the file once.
KeptFilePlace placeKeptFile(int landed, int low, int lowest, bool settled);

} // namespace tolvane::ProcessReader
