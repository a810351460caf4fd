// The incident recorder: samples, incidents, their files and the detection rules.
#include "measurements/BlackBox.hpp"

#include "platform/DataPaths.hpp"
#include "base/Files.hpp"
#include "base/JSONReader.hpp"
#include "measurements/MeasurementStore.hpp"
#include "measurements/MinuteRow.hpp"
#include "base/Numbers.hpp"
#include "base/Text.hpp"
#include "platform/Clocks.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane {

namespace {

constexpr size_t windowSize = 24;        // newest ring samples for an incident's peak and suspect
constexpr size_t previousRunWindow = 12; // newest stored samples for the previous-run check
// In seconds, so seven days. checkPreviousRun compares with a strict less-than, so a sample
// exactly this old no longer counts.
constexpr double previousRunMaxAge = 604800;
constexpr double sleepDrift = 20; // wall clock ahead of uptime by more than this: slept
constexpr double sleepSlack = 5;
constexpr size_t maxSleeps = 20;
const char* const incidentsName = "incidents.json";
const char* const markerName = "running";

// JSON has no NaN or infinity; the library would write null, and decodeList rejects a whole list
// whose peak is null.
double finiteOrZero(double v) { return std::isfinite(v) ? v : 0; }

} // namespace

// ---- samples ----

bool BlackBoxSample::strained() const { return pressure > 0 || swapMBPerMin >= BlackBox::strainSwapMBPerMin; }

// Must stay in step with fromLine: five fields in this order, without the newline, which flush
// adds. Uptime is not written, so samples read back have none, and the swap rate loses its
// decimals.
std::string BlackBoxSample::line() const {
    std::string out = MinuteRow::iso(time);
    out += '\t';
    out += Numbers::formatInteger(pressure);
    out += '\t';
    out += Numbers::formatFixed(swapMBPerMin, 0);
    out += '\t';
    out += Numbers::formatFixed(swapUsedGB, 2);
    out += '\t';
    // Tabs, CR, LF and other control characters would split the line or the field.
    out += Text::singleLine(Text::sanitizeUTF8(suspect));
    return out;
}

// One bad field rejects the whole line, so readAll skips a record cut off in its early fields
// instead of taking in half of it.
std::optional<BlackBoxSample> BlackBoxSample::fromLine(std::string_view line) {
    const auto fields = Text::split(line, '\t');
    if (fields.size() != 5) return std::nullopt;
    BlackBoxSample s;
    const auto time = MinuteRow::parseIso(fields[0]);
    const auto pressure = Numbers::parseInteger(fields[1]);
    const auto swap = Numbers::parseDouble(fields[2]);
    const auto used = Numbers::parseDouble(fields[3]);
    if (!time || !pressure || !swap || !used) return std::nullopt;
    s.time = *time;
    s.pressure = *pressure;
    s.swapMBPerMin = *swap;
    s.swapUsedGB = *used;
    s.suspect = std::string(fields[4]);
    return s;
}

// ---- incidents ----

bool Incident::likelyFrozen() const {
    // Both limits are inclusive and a gap without a duration never qualifies: 60 s with a peak of
    // 10240 MB/min counts, 59 s with the same peak does not.
    return kind == Kind::gap && duration && *duration >= 60 && peakSwapMBPerMin >= 10240;
}

// These strings are the stored form in the incidents file. Renaming one makes decodeList reject
// every existing file that contains it.
std::string Incident::rawValue(Kind kind) {
    switch (kind) {
    case Kind::gap: return "gap";
    case Kind::uiStall: return "uiStall";
    case Kind::endedWhileStrained: return "endedWhileStrained";
    case Kind::sleep: return "sleep";
    }
    return "gap";
}

std::optional<Incident::Kind> Incident::fromRaw(std::string_view raw) {
    // A new kind must be listed here as well as in rawValue; otherwise it would be written under a
    // name that cannot be read back, and the next load would refuse the whole list.
    for (Kind k : {Kind::gap, Kind::uiStall, Kind::endedWhileStrained, Kind::sleep})
        if (rawValue(k) == raw) return k;
    return std::nullopt;
}

std::string Incident::encodeList(const std::vector<Incident>& incidents) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& i : incidents) {
        nlohmann::json o;
        o["kind"] = rawValue(i.kind);
        o["start"] = MinuteRow::iso(i.start);
        if (i.duration) o["duration"] = finiteOrZero(*i.duration);
        o["peakSwapMBPerMin"] = finiteOrZero(i.peakSwapMBPerMin);
        o["suspect"] = i.suspect;
        if (i.rebooted) o["rebooted"] = *i.rebooted;
        list.push_back(std::move(o));
    }
    // The suspect is held as it was received, and only BlackBoxSample::line cleans it. With the
    // default handler, invalid UTF-8 would make dump throw; here the bad bytes are replaced.
    return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// All or nothing: a single malformed entry fails the list. The constructor can then treat the file
// as unreadable, rather than load part of it and lose the rest at the next rewrite.
std::optional<std::vector<Incident>> Incident::decodeList(std::string_view text) {
    const auto json = JSONReader::parse(text);
    if (!json || !json->is_array()) return std::nullopt;
    std::vector<Incident> out;
    for (const auto& o : *json) {
        if (!o.is_object()) return std::nullopt;
        const auto kind = o.find("kind");
        const auto start = o.find("start");
        const auto peak = o.find("peakSwapMBPerMin");
        const auto suspect = o.find("suspect");
        if (kind == o.end() || !kind->is_string() || start == o.end() || !start->is_string() || peak == o.end() ||
            !peak->is_number() || suspect == o.end() || !suspect->is_string())
            return std::nullopt;
        Incident i;
        const auto k = fromRaw(kind->get<std::string>());
        const auto t = MinuteRow::parseIso(start->get<std::string>());
        if (!k || !t) return std::nullopt;
        i.kind = *k;
        i.start = *t;
        i.peakSwapMBPerMin = peak->get<double>();
        i.suspect = suspect->get<std::string>();
        // Optional fields may be missing or null and then stay unset, but a value of the wrong
        // type still rejects the list.
        if (const auto d = o.find("duration"); d != o.end() && !d->is_null()) {
            if (!d->is_number()) return std::nullopt;
            i.duration = d->get<double>();
        }
        if (const auto r = o.find("rebooted"); r != o.end() && !r->is_null()) {
            if (!r->is_boolean()) return std::nullopt;
            i.rebooted = r->get<bool>();
        }
        out.push_back(std::move(i));
    }
    return out;
}

// ---- storage ----

std::string BlackBox::defaultDirectory() { return Files::join(platform::DataPaths::dataFolder(), "blackbox"); }

// Without a directory the recorder works in memory only. A missing incidents file is a normal
// empty start and does not set the unreadable flag.
BlackBox::BlackBox(std::optional<std::string> directory) : directory_(std::move(directory)) {
    if (!directory_) return;
    const std::string path = Files::join(*directory_, incidentsName);
    if (!Files::exists(path)) return;
    const auto text = Files::read(path);
    auto list = text ? Incident::decodeList(*text) : std::nullopt;
    if (!list) {
        // Nothing is repaired at load; the file is kept aside at the first rewrite.
        incidentsFileUnreadable_ = true;
        return;
    }
    incidents_ = std::move(*list);
    if (incidents_.size() > maxIncidents)
        incidents_.erase(incidents_.begin(), incidents_.end() - std::ptrdiff_t(maxIncidents));
}

// New incidents go at the end, so trimming from the front drops the oldest. The whole list is
// rewritten each time, which also makes a trim done at load permanent.
void BlackBox::remember(const Incident& incident) {
    incidents_.push_back(incident);
    if (incidents_.size() > maxIncidents)
        incidents_.erase(incidents_.begin(), incidents_.end() - std::ptrdiff_t(maxIncidents));
    if (!directory_) return;
    const std::string bytes = Incident::encodeList(incidents_);
    Files::ensureDirectory(*directory_, 0700);
    const std::string path = Files::join(*directory_, incidentsName);
    // Has to happen before the write below, which would replace the unread file. Clearing the flag
    // limits this to one time, since later rewrites only replace our own output.
    if (incidentsFileUnreadable_) {
        if (Files::exists(path)) Files::setAside(path);
        incidentsFileUnreadable_ = false;
    }
    // Whole rewrite through a temporary file: a crash mid-write must not
    // cost the history the recorder exists to keep.
    Files::writeAtomically(path, bytes, 0600);
}

// lastFlush_ is when a flush was last tried and paces add; flushed_ is the time of the newest
// sample already handled and prevents duplicate lines.
void BlackBox::flush(TimePoint now) {
    lastFlush_ = now;
    if (!directory_) {
        if (!ring_.empty()) flushed_ = ring_.back().time;
        return;
    }
    std::string text;
    TimePoint newest = flushed_;
    for (const auto& s : ring_) {
        // Strictly newer only: with flushed_ at 100 and ring times 95, 100 and 105, just the
        // sample at 105 is written and flushed_ becomes 105.
        if (!(s.time > flushed_)) continue;
        text += s.line();
        text += '\n';
        newest = s.time;
    }
    if (text.empty()) return;
    Files::ensureDirectory(*directory_, 0700);
    // The file is chosen by the flush time, not by each sample's time, so a flush shortly after
    // midnight can put samples from the previous day into the new file.
    const std::string path = Files::join(*directory_, MeasurementStore::dayFormat(now) + ".tsv");
    if (Files::exists(path)) {
        // appendLine ends a line that was cut short before adding ours.
        Files::appendLine(path, text, 0600);
    } else if (Files::createExclusively(path, text, 0600)) {
        // The number of day files grows only when one is created, so the limits are applied here
        // and not on every append.
        prune();
    }
    flushed_ = newest;
}

// The name filter keeps the incidents file and the run marker out of the list, and so out of reach
// of prune. The sort puts the newest day last, where readAll looks for it.
std::vector<std::string> BlackBox::files() const {
    if (!directory_) return {};
    std::vector<std::string> names;
    for (auto& name : Files::list(*directory_))
        if (MeasurementStore::isDayFileName(name, "tsv")) names.push_back(std::move(name));
    std::sort(names.begin(), names.end());
    std::vector<std::string> paths;
    for (const auto& name : names) paths.push_back(Files::join(*directory_, name));
    return paths;
}

void BlackBox::prune() const { Files::pruneOldest(files(), size_t(maxDays), maxBytes); }

std::vector<BlackBoxSample> BlackBox::readAll() const {
    const auto list = files();
    std::vector<BlackBoxSample> out;
    // Reads the last two day files, so a run that crossed midnight keeps its earlier samples: five
    // files give indexes 3 and 4. The size check stops the unsigned subtraction from wrapping with
    // fewer than two.
    for (size_t i = list.size() > 2 ? list.size() - 2 : 0; i < list.size(); ++i) {
        const auto text = Files::read(list[i]);
        if (!text) continue;
        for (auto line : Text::split(*text, '\n')) {
            if (line.empty()) continue;
            if (auto s = BlackBoxSample::fromLine(line)) out.push_back(std::move(*s));
        }
    }
    // Stable, so samples with equal times keep their file order and back() is the one written
    // last; checkPreviousRun depends on that.
    std::stable_sort(out.begin(), out.end(),
                     [](const BlackBoxSample& a, const BlackBoxSample& b) { return a.time < b.time; });
    return out;
}

// Returns true when no marker was left, meaning the last run reached endRun or there was none. The
// check must precede the creation; a leftover marker simply stays and serves the new run.
bool BlackBox::beginRun(const std::string& directory) {
    const std::string path = Files::join(directory, markerName);
    const bool leftOver = Files::exists(path);
    Files::ensureDirectory(directory, 0700);
    if (!leftOver) Files::createExclusively(path, "", 0600);
    return !leftOver;
}

// A run that dies before this call leaves the marker behind, which is what the next beginRun
// detects. A marker that is already gone does no harm, as the result is ignored.
void BlackBox::endRun(const std::string& directory) { ::unlink(Files::join(directory, markerName).c_str()); }

// ---- detection ----

double BlackBox::windowPeak() const {
    // An empty ring gives 0. With 30 samples the scan starts at index 6 and covers the newest 24.
    double peak = 0;
    const size_t from = ring_.size() > windowSize ? ring_.size() - windowSize : 0;
    for (size_t i = from; i < ring_.size(); ++i) peak = std::max(peak, ring_[i].swapMBPerMin);
    return peak;
}

// Walks from newest to oldest and takes the first named suspect, which need not belong to the
// sample with the peak rate.
std::string BlackBox::windowSuspect() const {
    const size_t from = ring_.size() > windowSize ? ring_.size() - windowSize : 0;
    for (size_t i = ring_.size(); i > from; --i)
        if (!ring_[i - 1].suspect.empty()) return ring_[i - 1].suspect;
    return {};
}

// The new sample is compared with the last one before it joins the ring, so the window describes
// the time before the gap. A sleep is remembered but not returned; only a gap reaches the caller.
std::optional<Incident> BlackBox::add(const BlackBoxSample& sample) {
    std::optional<Incident> result;
    if (!ring_.empty()) {
        const BlackBoxSample& last = ring_.back();
        const double elapsed = sample.time - last.time;
        // Sleep is tested first because it also shows up as a long pause and would otherwise be
        // recorded as a gap whenever either sample was strained. A pause between two calm samples
        // leaves no incident.
        if (elapsed >= stallGap && slept(last, sample)) {
            Incident sleep;
            sleep.kind = Incident::Kind::sleep;
            sleep.start = last.time;
            sleep.duration = elapsed;
            remember(sleep);
        } else if (elapsed >= stallGap && (last.strained() || sample.strained())) {
            Incident gap;
            gap.kind = Incident::Kind::gap;
            gap.start = last.time;
            gap.duration = elapsed;
            // The new sample is not in the ring yet, so its rate has to be added to the window's
            // peak separately.
            gap.peakSwapMBPerMin = std::max(windowPeak(), sample.swapMBPerMin);
            gap.suspect = windowSuspect();
            result = std::move(gap);
        }
    }
    ring_.push_back(sample);
    if (ring_.size() > capacity) ring_.erase(ring_.begin(), ring_.end() - std::ptrdiff_t(capacity));
    // A calm sample never triggers a write here; it waits in the ring and goes out with a later
    // flush if it has not been pushed out by then.
    if (sample.strained() && (sample.time - lastFlush_ >= flushInterval || result)) flush(sample.time);
    if (result) remember(*result);
    return result;
}

std::optional<Incident> BlackBox::uiLag(double lag, TimePoint at) {
    // Written as a negation so that a NaN lag is rejected too.
    if (!(lag >= uiStallSeconds)) return std::nullopt;
    Incident stall;
    stall.kind = Incident::Kind::uiStall;
    // The lag is known only once it is over, so the start is counted back: a lag of 8 s reported
    // at 100 began at 92.
    stall.start = at - lag;
    stall.duration = lag;
    stall.peakSwapMBPerMin = windowPeak();
    stall.suspect = windowSuspect();
    remember(stall);
    flush(at);
    return stall;
}

void BlackBox::noteSleep(TimePoint at) {
    sleeps_.push_back({at, std::nullopt});
    if (sleeps_.size() > maxSleeps) sleeps_.erase(sleeps_.begin());
}

// Closes the newest sleep still open. A wake with none open is stored as a zero-length sleep, so
// slept can still match it by its start.
void BlackBox::noteWake(TimePoint at) {
    for (auto it = sleeps_.rbegin(); it != sleeps_.rend(); ++it) {
        if (!it->end) {
            it->end = at;
            return;
        }
    }
    sleeps_.push_back({at, at});
}

// Two independent signs. If the wall clock moved 300 s and uptime 10 s, the drift of 290 exceeds
// 20 and means sleep. Otherwise a noted sleep counts when it began between 5 s before the first
// sample and the second sample.
bool BlackBox::slept(const BlackBoxSample& a, const BlackBoxSample& b) const {
    if (a.uptime && b.uptime && (b.time - a.time) - (*b.uptime - *a.uptime) > sleepDrift) return true;
    for (const auto& s : sleeps_)
        if (s.start >= a.time - sleepSlack && s.start <= b.time) return true;
    return false;
}

// Works on stored samples, not on the ring, and readAll cannot tell runs apart. It therefore has
// to run before this run flushes anything, or the last sample could be its own.
std::optional<Incident> BlackBox::checkPreviousRun(bool previousRunWasClean, TimePoint now,
                                                   std::optional<TimePoint> bootTime) {
    if (previousRunWasClean) return std::nullopt;
    const auto stored = readAll();
    if (stored.empty()) return std::nullopt;
    const BlackBoxSample& last = stored.back();
    if (!last.strained()) return std::nullopt;
    if (!(now - last.time < previousRunMaxAge)) return std::nullopt;
    Incident incident;
    incident.kind = Incident::Kind::endedWhileStrained;
    incident.start = last.time;
    const size_t from = stored.size() > previousRunWindow ? stored.size() - previousRunWindow : 0;
    for (size_t i = from; i < stored.size(); ++i)
        incident.peakSwapMBPerMin = std::max(incident.peakSwapMBPerMin, stored[i].swapMBPerMin);
    for (size_t i = stored.size(); i > from; --i) {
        if (!stored[i - 1].suspect.empty()) {
            incident.suspect = stored[i - 1].suspect;
            break;
        }
    }
    // A boot later than the last sample means the machine restarted; an earlier one means only the
    // program ended. Without a boot time the field stays unset and is left out of the file.
    if (bootTime) incident.rebooted = *bootTime > last.time;
    // The same last sample can be found again if another unclean run stored nothing new. It is
    // still returned, but not added to the history twice. Both times come from the same text
    // format, so exact comparison works after a reload.
    const bool known = std::any_of(incidents_.begin(), incidents_.end(), [&](const Incident& i) {
        return i.kind == Incident::Kind::endedWhileStrained && i.start == incident.start;
    });
    if (!known) remember(incident);
    return incident;
}

std::optional<TimePoint> BlackBox::bootTime(const platform::Root& root) { return platform::bootTime(root); }

} // namespace tolvane
