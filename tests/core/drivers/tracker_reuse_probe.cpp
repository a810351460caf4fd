// Test driver, run as the first process of a fresh pid namespace with its own
// /proc: a tracker knows a process whose pid lies just above the kernel's
// pid cursor; the process ends, and five forks later a new process has its
// pid. Writes what the reading after that shows to the file named by its
// argument, one "name=0|1" per line:
//   looked  the reading found the new processes without listing /proc
//   fresh   the new process is in the reading, under its own name
//   stale   the ended process is in the reading
//   others  the four processes forked before it are in the reading
// Exits 0 when the scenario could be set up, 1 when not.
#include "NextPid.hpp"
#include "processes/ProcessReader.hpp"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace tolvane;

namespace {

// A process that names itself `name` and waits; returns once the name is set.
pid_t startIdle(const char* name) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_NAME, name);
        ::close(ready[1]);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte;
    while (::read(ready[0], &byte, 1) < 0) {}
    ::close(ready[0]);
    return pid;
}

void end(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

bool has(const std::vector<ProcessRecord>& records, pid_t pid, const char* name) {
    for (const auto& r : records)
        if (r.pid == pid && r.name == name) return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    ProcessReader::raiseFileLimit();
    // Clear of the first pids, below which a reading lists /proc whole.
    if (!setLastPid(1000)) return 1;
    // Forks elsewhere on the machine between two readings make a reading list
    // /proc whole; a few tries look for a moment when it does not, and the
    // last one is reported either way.
    constexpr int attempts = 20;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        ProcessReader::Tracker tracker(true);
        const pid_t base = startIdle("base");
        // The old process five pids above the cursor, and the cursor back.
        if (!setLastPid(base + 4)) return 1;
        const pid_t old = startIdle("old-one");
        if (old != base + 5 || !setLastPid(base)) return 1;
        ProcessReader::readAll(tracker);
        if (!has(ProcessReader::readAll(tracker), old, "old-one")) return 1;

        end(old);
        std::vector<pid_t> others;
        for (int i = 0; i < 4; ++i) others.push_back(startIdle("other"));
        const pid_t fresh = startIdle("new-one");
        const size_t listings = tracker.listings();
        const auto records = ProcessReader::readAll(tracker);
        const bool looked = tracker.listings() == listings;
        bool allOthers = true;
        for (const pid_t pid : others) allOthers = allOthers && has(records, pid, "other");
        for (const pid_t pid : others) end(pid);
        end(fresh);
        end(base);
        if (fresh != old) return 1;
        if (!looked && attempt + 1 < attempts) continue;
        FILE* out = std::fopen(argv[1], "w");
        if (!out) return 1;
        std::fprintf(out, "looked=%d\nfresh=%d\nstale=%d\nothers=%d\n", int(looked),
                     int(has(records, fresh, "new-one")), int(has(records, old, "old-one")), int(allOthers));
        std::fclose(out);
        return 0;
    }
    return 1;
}
