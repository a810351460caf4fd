// The words that tell a quit candidate apart from others of its name: "PID n",
// or "PID n · k tiến trình" for one that stops several processes. The free-RAM
// rows show them beside the name, the quit confirmation after it, and the
// action log keeps them with the name of what it stopped, so that the log
// says which of two same-named candidates went.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tolvane::NameApart {

// What the words are made of: the candidate's first process and how many it stops.
struct Apart {
    int32_t pid = 0;
    size_t processes = 1;
    bool operator==(const Apart&) const = default;
};

// In the app's language.
QString shown(int32_t pid, size_t processes);
inline QString shown(Apart apart) { return shown(apart.pid, apart.processes); }
// As the action log's text stores them: the Vietnamese words whatever the app shows.
QString stored(int32_t pid, size_t processes);
inline QString stored(Apart apart) { return stored(apart.pid, apart.processes); }
// A name followed by its words, as the confirmation and the log write it:
// "Python (pyproj) · PID 26067".
QString joined(const QString& name, const QString& words);
// The separator `joined` puts between them.
QString separator();
// What stored words are made of, when `words` is exactly what `stored` writes.
std::optional<Apart> read(const QString& words);

} // namespace tolvane::NameApart
