// measureSize over a generated tree of 100,000 small files, beside `du -s -B1`
// over the same tree in the same run. Both report files per second; the ratio
// of the two rates is what matters (bench/disk_scan_vs_du.sh prints it).
#include "inventory/DiskScanner.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int folders = 100;
constexpr int filesPerFolder = 1000;
constexpr int files = folders * filesPerFolder;

// The tree, made once for the whole program and removed at exit.
class Tree {
  public:
    Tree() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tolvane-bench-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        const std::string chunk(300, 'x'); // every file takes one block
        for (int d = 0; d < folders; ++d) {
            const std::string folder = root_ + "/d" + std::to_string(d);
            ::mkdir(folder.c_str(), 0755);
            for (int f = 0; f < filesPerFolder; ++f) {
                const int fd = ::open((folder + "/f" + std::to_string(f)).c_str(), O_WRONLY | O_CREAT, 0644);
                if (fd < 0 || ::write(fd, chunk.data(), chunk.size()) != ssize_t(chunk.size()))
                    throw std::runtime_error("cannot write the tree");
                ::close(fd);
            }
        }
    }
    ~Tree() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    const std::string& path() const { return root_; }

  private:
    std::string root_;
};

const Tree& tree() {
    static Tree t;
    return t;
}

void measureSize(benchmark::State& state) {
    const std::string& path = tree().path();
    for (auto _ : state) benchmark::DoNotOptimize(tolvane::DiskScanner::measureSize(path));
    state.SetItemsProcessed(state.iterations() * files);
}

void duDashS(benchmark::State& state) {
    const std::string& path = tree().path();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string program = "du", s = "-s", b = "-B1", p = path;
    char* argv[] = {program.data(), s.data(), b.data(), p.data(), nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        if (::posix_spawnp(&pid, "du", &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("du cannot be started");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    state.SetItemsProcessed(state.iterations() * files);
}

} // namespace

BENCHMARK(measureSize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(duDashS)->Unit(benchmark::kMillisecond)->UseRealTime();
