// Decisions of a process tracker's reading.
#include "processes/ReadingPlan.hpp"

namespace tolvane::ProcessReader {

KeptFilePlace placeKeptFile(int landed, int low, int lowest, bool settled) {
    if (landed < low || landed >= lowest) return KeptFilePlace::stay;
    return settled ? KeptFilePlace::moveUp : KeptFilePlace::readOnce;
}

} // namespace tolvane::ProcessReader
