// Test driver: takes the measurement folder's writer lock in its own process,
// writes "<folder>/holder-ready" once it holds it, then waits to be killed.
#include "measurements/MeasurementStore.hpp"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    tolvane::MeasurementStore store(argv[1]);
    if (!store.acquireLock()) return 1;
    const std::string ready = std::string(argv[1]) + "/holder-ready";
    const int fd = ::open(ready.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    for (;;) ::pause();
}
