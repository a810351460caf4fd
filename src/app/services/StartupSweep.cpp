// The start's sweep of stale temporaries in the app's folders.
#include "services/StartupSweep.hpp"

#include "base/Files.hpp"
#include "base/Text.hpp"
#include "measurements/BlackBox.hpp"
#include "platform/DataPaths.hpp"

#include <QFile>

#include <algorithm>

namespace tolvane::StartupSweep {

namespace {

// Gathers the folders that may hold leftovers and sums what Files removes from each. The settings
// folder comes from one helper in both callers, so the comparison in run matches the spelling in
// the list.
std::string settingsFolder(const QString& settingsFile) {
    return Files::parent(QFile::encodeName(settingsFile).toStdString());
}

} // namespace

std::vector<std::string> folders(const QString& settingsFile) {
    using namespace platform;
    std::vector<std::string> out;
    // Repeats are found by comparing path text, and the first occurrence keeps its place.
    for (std::string folder : {DataPaths::appSupport(), DataPaths::dataFolder(), DataPaths::measurements(),
                               DataPaths::agents(), BlackBox::defaultDirectory(), settingsFolder(settingsFile)})
        if (std::find(out.begin(), out.end(), folder) == out.end()) out.push_back(std::move(folder));
    return out;
}

size_t run(const QString& settingsFile) {
    const std::string settings = settingsFolder(settingsFile);
    const std::string settingsName = QFile::encodeName(settingsFile).toStdString();
    size_t removed = 0;
    for (const std::string& folder : folders(settingsFile)) {
        std::vector<std::string> savedByQt;
        // Matching by path also covers a settings folder that equals a data folder. For
        // ".../Tolvane/Tolvane.conf" the name passed is "Tolvane.conf"; other folders pass none.
        if (folder == settings) savedByQt.push_back(Text::lastPathComponent(settingsName));
        removed += Files::sweepStaleTemporariesIn(folder, savedByQt);
    }
    return removed;
}

} // namespace tolvane::StartupSweep
