// The incident recorder ("black box"): the newest strain samples in a ring,
// written to one tab-separated file per day while the machine is strained,
// and the incidents derived from them (monitoring gaps, user-interface
// stalls, sleeps, a previous run that ended while strained) kept in
// incidents.json. The clean-exit marker "running" lives in the same folder.
#pragma once

#include "base/Format.hpp"
#include "base/Time.hpp"
#include "platform/Root.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// One system tick's strain figures.
struct BlackBoxSample {
    TimePoint time = 0;
    int64_t pressure = 0;    // 0 normal, 1 warning, 2 critical
    double swapMBPerMin = 0; // swap traffic in and out, MiB per minute
    double swapUsedGB = 0;   // GiB of swap in use
    std::string suspect;     // the measurement recorder's current suspect, or empty
    // Seconds of the uptime clock, which stops while the machine sleeps.
    // Never written to a file, so samples read back have none.
    std::optional<double> uptime;

    bool operator==(const BlackBoxSample&) const = default;

    bool strained() const;

    // One day-file line without its line end: time, pressure, swap rate, swap
    // in use, suspect, separated by tabs.
    std::string line() const;
    // Exactly five tab-separated fields that all parse; no value otherwise.
    static std::optional<BlackBoxSample> fromLine(std::string_view line);
};

struct Incident {
    enum class Kind { gap, uiStall, endedWhileStrained, sleep };

    Kind kind = Kind::gap;
    TimePoint start = 0;
    std::optional<double> duration; // seconds
    double peakSwapMBPerMin = 0;
    std::string suspect;
    std::optional<bool> rebooted; // only endedWhileStrained sets it

    bool operator==(const Incident&) const = default;

    // A long gap under very heavy swapping: the machine most likely froze.
    bool likelyFrozen() const;

    static std::string rawValue(Kind kind);
    static std::optional<Kind> fromRaw(std::string_view raw);

    // The incident list as stored in incidents.json (one compact JSON array),
    // and back; no value when any element fails to decode.
    static std::string encodeList(const std::vector<Incident>& incidents);
    static std::optional<std::vector<Incident>> decodeList(std::string_view json);
};

class BlackBox final {
  public:
    static constexpr size_t capacity = 240; // 20 minutes at one sample every 5 s
    static constexpr double strainSwapMBPerMin = 300.0;
    static constexpr double flushInterval = 30; // least seconds between flushes while strained
    static constexpr double stallGap = 30;      // least seconds between samples for a gap or sleep
    static constexpr double uiStallSeconds = 10;
    static constexpr int maxDays = 7;
    static constexpr uint64_t maxBytes = 2 * Format::bytesPerMB; // of day files while two or more remain
    static constexpr size_t maxIncidents = 50;

    // The "blackbox" folder in the data folder (the parent of the measurement folder).
    static std::string defaultDirectory();

    // Without a folder everything stays in memory: incidents are detected and
    // returned, nothing is read or written. Loads incidents.json; creates nothing.
    explicit BlackBox(std::optional<std::string> directory);

    // Records a sample; returns a new gap incident, or nothing. Sleep
    // incidents are recorded but not returned.
    std::optional<Incident> add(const BlackBoxSample& sample);

    // A main-thread lag of `lag` seconds reported at `at`: a uiStall incident
    // when the lag is at least uiStallSeconds.
    std::optional<Incident> uiLag(double lag, TimePoint at);

    // Sleep and wake as the desktop reports them.
    void noteSleep(TimePoint at);
    void noteWake(TimePoint at);

    // Whether the machine slept between the earlier sample `a` and `b`.
    bool slept(const BlackBoxSample& a, const BlackBoxSample& b) const;

    // At start, when the previous run left its marker: an endedWhileStrained
    // incident if its last stored sample was strained and under 7 days old.
    // Recorded once per run end, returned on every call.
    std::optional<Incident> checkPreviousRun(bool previousRunWasClean, TimePoint now,
                                             std::optional<TimePoint> bootTime);

    // When the machine booted; no value when the kernel does not say.
    static std::optional<TimePoint> bootTime(const platform::Root& root = platform::Root());

    const std::vector<BlackBoxSample>& ring() const { return ring_; }
    const std::vector<Incident>& incidents() const { return incidents_; }
    const std::optional<std::string>& directory() const { return directory_; }

    // Day files ("yyyy-MM-dd.tsv" only), oldest first; empty without a folder.
    std::vector<std::string> files() const;
    // Samples of the two newest day files, sorted by time.
    std::vector<BlackBoxSample> readAll() const;
    // Keeps at most maxDays files and, while two or more remain, maxBytes.
    void prune() const;

    // The clean-exit marker. The application (only the holder of the
    // measurement lock) calls beginRun at start: it creates the marker and
    // answers whether the previous run ended normally (no marker was left).
    // endRun removes it at a normal end.
    static bool beginRun(const std::string& directory);
    static void endRun(const std::string& directory);

  private:
    void flush(TimePoint now);
    void remember(const Incident& incident);
    double windowPeak() const;
    std::string windowSuspect() const;

    std::optional<std::string> directory_;
    std::vector<BlackBoxSample> ring_;
    TimePoint flushed_ = distantPast;
    TimePoint lastFlush_ = distantPast;
    std::vector<Incident> incidents_;
    struct Sleep {
        TimePoint start;
        std::optional<TimePoint> end;
    };
    std::vector<Sleep> sleeps_;
    // incidents.json existed but could not be loaded: it is set aside before
    // the first rewrite so its history is not lost.
    bool incidentsFileUnreadable_ = false;
};

} // namespace tolvane
