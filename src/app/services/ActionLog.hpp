// The user's record of what the app did on their behalf: one JSON line per
// entry in nhat-ky.jsonl of the data folder, appended to, and halved once it
// grows past a size. Its texts are stored as the untranslated Vietnamese keys
// whatever the display language, and translated only for display.
#pragma once

#include "base/Time.hpp"
#include "processes/QuitCandidate.hpp"
#include "readings/MeasuredDrop.hpp"
#include "services/NameApart.hpp"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tolvane {

// What a quit's target is made of, kept beside its text so that the log can
// word it in the language it is shown in.
struct TargetParts {
    CandidateName name;
    // What told it apart from same-named candidates when it was confirmed.
    std::optional<NameApart::Apart> apart;

    bool operator==(const TargetParts&) const = default;
};

struct LogEntry {
    QString id; // upper-case UUID
    TimePoint timestamp = 0;
    QString action;
    QString target;
    uint64_t freed = 0;
    QString outcome;
    std::optional<MeasuredDrop> measured;
    // A quit's; absent from entries of other actions and of earlier builds.
    std::optional<TargetParts> parts;

    bool operator==(const LogEntry&) const = default;

    // A new entry: new id, `now` (whole seconds).
    static LogEntry make(TimePoint now, QString action, QString target, uint64_t freed, QString outcome,
                         std::optional<MeasuredDrop> measured = std::nullopt);
};

namespace ActionLog {

// What happened and how it ended, as the log stores them.
enum class Action { quit, stop, forceQuit, forceStop, measured, releaseSlot, installMCP, removeMCP };
enum class Outcome { quit, stillRunning, measured, notMeasured, slotReleased, slotGone, done, failed };
// The stored key: "Thoát", "Đã thoát", … never translated.
QString key(Action action);
QString key(Outcome outcome);
// The target of a measurement entry: the count of items, "<count> mục".
QString itemsKey(int count);

// A quit's target as the entry's text keeps it, for earlier builds and
// anything else that reads the file: the name as worded in this run's
// language, then the words that tell it apart as `NameApart::stored` writes them.
QString storedTarget(const TargetParts& parts);

// An entry's target in the app's language, in the parts a narrow cell treats
// differently: the name, which may be cut to fit, then the words that tell it
// apart ("(PID n)", "· PID n · k processes"), which are kept whole.
struct ShownTarget {
    QString name;
    QString pid;   // " (PID n)" of a lone process, or empty
    QString apart; // " · PID n" or " · PID n · k processes", or empty
    QString whole() const { return name + pid + apart; }
    bool operator==(const ShownTarget&) const = default;
};
ShownTarget shownTargetParts(const LogEntry& entry);

// An entry's texts in the app's language, for display.
QString shownAction(const LogEntry& entry);
QString shownTarget(const LogEntry& entry);
QString shownOutcome(const LogEntry& entry);

// Past this size the next write halves the log first: it keeps the newest
// half, and every entry younger than `keptSeconds` however far back they go.
inline constexpr uint64_t maxBytes = 1 << 20;
inline constexpr double keptSeconds = 7 * 86400;

// $HOME/.local/share/Tolvane/nhat-ky.jsonl; the folder is created 0700.
QString file();
// Appends one line (0600); errors lose the entry silently.
void write(const LogEntry& entry, const QString& path = file());
// Keeps the log within maxBytes as described there, `now` being the time
// the week is counted back from. Writing does this by itself.
void halve(const QString& path, TimePoint now);

// The newest `maxCount` lines, newest first; damaged lines count but are
// skipped. Reads backwards from the end only as far as those lines go, and
// may block on the disk: the GUI thread should not wait for it.
std::vector<LogEntry> read(int maxCount, const QString& path = file());
// The same, with how many bytes of the file it read.
struct Tail {
    std::vector<LogEntry> entries;
    uint64_t bytesRead = 0;
};
Tail readTail(int maxCount, const QString& path = file());

void tightenPermissions(const QString& path = file());
// One line's JSON and back (pure). Lines that builds before the stored keys
// wrote in English read back as the keys. A target's parts that do not read
// are left out; the line still reads.
QByteArray encode(const LogEntry& entry);
std::optional<LogEntry> decode(const QByteArray& line);

} // namespace ActionLog

} // namespace tolvane
