// The words that tell a quit candidate apart from others of its name: "PID n",
// or "PID n · k tiến trình" for one that stops several processes. The free-RAM
// rows show them beside the name, the quit confirmation after it, and the
// action log stores them after the name of what it stopped, so that the log
// says which of two same-named candidates went.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace tolvane::NameApart {

// In the app's language.
QString shown(int32_t pid, size_t processes);
// As the action log stores them: the Vietnamese words whatever the app shows.
QString stored(int32_t pid, size_t processes);
// A name followed by its words, as the confirmation and the log write it:
// "Python (pyproj) · PID 26067".
QString joined(const QString& name, const QString& words);
// A text `joined` wrote with stored words, with the words in the app's
// language; any other text as it is.
QString shownJoined(const QString& text);

} // namespace tolvane::NameApart
