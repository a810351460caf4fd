// Process identities and the one path by which a signal is sent.
#include "processes/ProcessIdentity.hpp"

#include "processes/ProcessGuard.hpp"
#include "base/Numbers.hpp"
#include "processes/ProcessReader.hpp"
#include "platform/ProcFS.hpp"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

namespace tolvane {

namespace ProcFS = platform::ProcFS;

ProcessIdentity::ProcessIdentity(int32_t p, int64_t s, int64_t us) : pid(p), seconds(s), microseconds(us) {}

ProcessIdentity::ProcessIdentity(int32_t p, TimePoint startDate, std::optional<uint64_t> startTicks)
    : pid(p), ticks(startTicks) {
    const double whole = std::floor(startDate);
    seconds = Numbers::toInt64(whole);
    microseconds = Numbers::toInt64(std::round((startDate - whole) * 1'000'000.0));
}

ProcessIdentity::ProcessIdentity(const ProcessRecord& record)
    : ProcessIdentity(record.pid, record.startDate, record.startTicks) {}

std::optional<std::pair<ProcessIdentity, uint32_t>> ProcessIdentity::read(int32_t pid, const platform::Root& root) {
    if (pid < 1) return std::nullopt;
    const ProcFS::ProcRoot proc(root);
    std::string buffer;
    if (!proc.read(pid, "stat", buffer)) return std::nullopt;
    const auto stat = ProcFS::parseStat(buffer);
    if (!stat || !proc.read(pid, "status", buffer)) return std::nullopt;
    const auto uid = ProcFS::parseStatus(buffer).effectiveUid;
    if (!uid) return std::nullopt;
    const uint64_t hz = uint64_t(ProcFS::clockTicks());
    const int64_t seconds = ProcFS::bootTime(root) + int64_t(stat->starttime / hz);
    const int64_t micros = int64_t((stat->starttime % hz) * 1'000'000 / hz);
    ProcessIdentity identity(pid, seconds, micros);
    identity.ticks = stat->starttime;
    return std::make_pair(identity, *uid);
}

namespace {
// |a − b| ≤ limit, widened so values read from files can't overflow the difference.
bool within(int64_t a, int64_t b, int64_t limit) {
    const __int128 difference = __int128(a) - __int128(b);
    return difference <= limit && difference >= -limit;
}
} // namespace

bool sameStart(const ProcessIdentity& stored, const ProcessIdentity& live) {
    if (stored.pid != live.pid) return false;
    // Ticks after boot don't move with the wall clock, so they need no slack.
    if (stored.ticks && live.ticks) return *stored.ticks == *live.ticks;
    return within(stored.seconds, live.seconds, 1) && within(stored.microseconds, live.microseconds, 1);
}

bool ProcessIdentity::isSameProcess(uint32_t uid, const platform::Root& root) const {
    if (pid <= 1) return false;
    const auto live = read(pid, root);
    return live && live->second == uid && sameStart(*this, live->first);
}

bool ProcessIdentity::canStop(uint32_t uid, int32_t selfPID, const platform::Root& root) const {
    if (!isSameProcess(uid, root)) return false;
    // Fails closed: a process that can't be read afresh is not known to be
    // unprotected, so it is not stopped.
    ProcessReader::ArgumentCache fresh;
    const auto record = ProcessReader::read(pid, fresh, root);
    return record && !ProcessGuard::reason(*record, selfPID);
}

bool ProcessIdentity::send(int signal, uint32_t uid, int32_t selfPID) const {
    if (pid <= 1) return false;
    // Open the descriptor first: from then on it refers to whichever process
    // holds the pid now, and the checks below prove that this is ours.
    bool unsupported = false;
    const int pidfd = ProcFS::pidfdOpen(pid, unsupported);
    if (pidfd < 0 && !unsupported) return false; // already gone
    if (!canStop(uid, selfPID)) {
        ProcFS::closeDescriptor(pidfd);
        return false;
    }
    if (pidfd < 0) return ProcFS::killProcess(pid, signal);
    const auto result = ProcFS::pidfdSendSignal(pidfd, signal);
    ProcFS::closeDescriptor(pidfd);
    return result == ProcFS::PidfdResult::ok;
}

void to_json(nlohmann::json& j, const ProcessIdentity& identity) {
    j = nlohmann::json{{"pid", identity.pid}, {"seconds", identity.seconds}, {"microseconds", identity.microseconds}};
    if (identity.ticks) j["ticks"] = *identity.ticks;
}

namespace {
template <typename T> T integerValue(const nlohmann::json& value, const char* key) {
    if (!value.is_number_integer())
        throw nlohmann::json::type_error::create(302, std::string("\"") + key + "\" must be an integer", &value);
    // Range-checked: a value that doesn't fit is an error, not a wrapped number.
    const bool fits =
        value.is_number_unsigned() ? std::in_range<T>(value.get<uint64_t>()) : std::in_range<T>(value.get<int64_t>());
    if (!fits) throw nlohmann::json::out_of_range::create(406, std::string("\"") + key + "\" is out of range", &value);
    return value.is_number_unsigned() ? T(value.get<uint64_t>()) : T(value.get<int64_t>());
}

template <typename T> T integerField(const nlohmann::json& j, const char* key) {
    return integerValue<T>(j.at(key), key);
}
} // namespace

void from_json(const nlohmann::json& j, ProcessIdentity& identity) {
    if (!j.is_object()) throw nlohmann::json::type_error::create(302, "a process identity must be an object", &j);
    identity.pid = integerField<int32_t>(j, "pid");
    identity.seconds = integerField<int64_t>(j, "seconds");
    identity.microseconds = integerField<int64_t>(j, "microseconds");
    const auto ticks = j.find("ticks");
    identity.ticks.reset();
    if (ticks != j.end()) identity.ticks = integerValue<uint64_t>(*ticks, "ticks");
}

} // namespace tolvane
