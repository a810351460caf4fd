// Test driver that stands in for a toolchain program: copied under a
// compiler's or linker's name ("ld", "cc1plus", "g++"), it keeps a thread per
// processor busy (`burn SECONDS`), sleeps (`sleep SECONDS`), or runs another
// program and waits for it (`run PROGRAM ARGS...`), as a compiler driver runs
// its passes. A busy one leaves a file "started.<pid>" in its working folder
// as it starts, for the test to wait on. A thread per processor, so that it stays visibly busy on a
// machine shared with other work.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    if (mode == "run") {
        const pid_t child = ::fork();
        if (child == 0) {
            ::execv(argv[2], argv + 2);
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::stod(argv[2]));
    if (mode == "sleep") {
        std::this_thread::sleep_until(until);
        return 0;
    }
    if (mode != "burn") return 2;
    const std::string started = "started." + std::to_string(::getpid());
    const int fd = ::open(started.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    std::atomic<unsigned long> spins{0};
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < std::max(4u, std::thread::hardware_concurrency()); ++i)
        threads.emplace_back([&] {
            while (std::chrono::steady_clock::now() < until) spins.fetch_add(1, std::memory_order_relaxed);
        });
    for (auto& thread : threads) thread.join();
    return 0;
}
