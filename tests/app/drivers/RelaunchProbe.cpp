// Stands in for the app being reopened: appends "<own pid> <0|1>" to the file
// named by RELAUNCH_PROBE_FILE, where the second number says whether the
// process RELAUNCH_PROBE_OLD_PID still lived when this one started, then one
// line "arg <argument>" per argument it was given, then exits.
#include <cstdio>
#include <cstdlib>
#include <signal.h>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* file = std::getenv("RELAUNCH_PROBE_FILE");
    const char* old = std::getenv("RELAUNCH_PROBE_OLD_PID");
    if (!file || !old) return 2;
    const bool oldAlive = ::kill(pid_t(std::atoll(old)), 0) == 0;
    FILE* out = std::fopen(file, "a");
    if (!out) return 1;
    std::fprintf(out, "%lld %d\n", static_cast<long long>(::getpid()), oldAlive ? 1 : 0);
    for (int i = 1; i < argc; ++i) std::fprintf(out, "arg %s\n", argv[i]);
    return std::fclose(out) == 0 ? 0 : 1;
}
