// Test driver, run as the first process of a fresh pid namespace: starts a
// target, notes its identity, ends it, and exactly one second (to the clock
// tick) after the target started gives its pid to a new process through
// ns_last_pid. Writes what the identity checks then say about the newcomer
// to the file named by its argument, one "name=0|1" per line:
//   reused   ProcessIdentity::isSameProcess of the target's identity
//   hub      the hub's liveness probe for the target's identity
//   timeOnly the same check with the identity's ticks dropped (an identity
//            stored by an older build)
//   control  isSameProcess of the newcomer's own identity
//   ticks    the newcomer's start minus the target's, in clock ticks
// Exits 0 when the scenario could be set up, 1 when not.
#include "NextPid.hpp"
#include "hub/HubChecks.hpp"
#include "platform/ProcFS.hpp"
#include "platform/Users.hpp"
#include "processes/ProcessIdentity.hpp"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace tolvane;

namespace {

pid_t startIdle() {
    const pid_t pid = ::fork();
    if (pid == 0)
        for (;;) ::pause();
    return pid;
}

void end(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

double bootSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const uint32_t uid = platform::currentUser();
    const uint64_t hz = uint64_t(platform::ProcFS::clockTicks());
    // The newcomer must start in the one tick a second after the target;
    // a scheduler delay can miss it, so try a few times.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const pid_t target = startIdle();
        const auto stored = ProcessIdentity::read(target);
        if (!stored || !stored->first.ticks) {
            end(target);
            return 1;
        }
        const ProcessIdentity identity = stored->first;
        end(target);

        // A little into the tick one second after the target's start.
        const double due = double(*identity.ticks + hz) / double(hz) + 0.3 / double(hz);
        while (bootSeconds() < due) {
            const double left = due - bootSeconds();
            if (left > 0) ::usleep(useconds_t(left * 1e6));
        }
        if (!setLastPid(target - 1)) return 1;
        const pid_t newcomer = startIdle();
        const auto fresh = ProcessIdentity::read(newcomer);
        if (newcomer != target || !fresh || !fresh->first.ticks || *fresh->first.ticks != *identity.ticks + hz) {
            end(newcomer);
            continue;
        }
        ProcessIdentity timeOnly = identity;
        timeOnly.ticks.reset();
        const HubChecks hub = HubChecks::live();
        FILE* out = std::fopen(argv[1], "w");
        if (!out) return 1;
        std::fprintf(out, "reused=%d\nhub=%d\ntimeOnly=%d\ncontrol=%d\nticks=%llu\n", int(identity.isSameProcess(uid)),
                     int(hub.isAlive(identity)), int(timeOnly.isSameProcess(uid)), int(fresh->first.isSameProcess(uid)),
                     static_cast<unsigned long long>(*fresh->first.ticks - *identity.ticks));
        std::fclose(out);
        end(newcomer);
        return 0;
    }
    return 1;
}
