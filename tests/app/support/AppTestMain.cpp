// The main of every app test folder program: runs the registered test class
// its first argument names (see AppTestMain.hpp).
#include "support/AppTestMain.hpp"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace tolvane::apptest {

namespace {

// Filled by static initialisers, so it must exist before the first of them.
std::map<std::string, TestRun>& registry() {
    static std::map<std::string, TestRun> tests;
    return tests;
}

} // namespace

bool registerTest(const char* name, TestRun run) {
    if (!registry().emplace(name, run).second) {
        std::fprintf(stderr, "Two test classes named %s in one program\n", name);
        std::abort();
    }
    return true;
}

} // namespace tolvane::apptest

int main(int argc, char** argv) {
    const auto& tests = tolvane::apptest::registry();
    const auto found = argc > 1 ? tests.find(argv[1]) : tests.end();
    if (found == tests.end()) {
        std::fprintf(stderr, "Usage: %s <test class> [Qt Test options]\nTest classes:\n", argv[0]);
        for (const auto& entry : tests) std::fprintf(stderr, "  %s\n", entry.first.c_str());
        return 2;
    }
    // Qt Test reads the options after the class name; the application keeps
    // this vector's strings for its lifetime.
    std::vector<char*> args{argv[0]};
    args.insert(args.end(), argv + 2, argv + argc);
    int count = int(args.size());
    args.push_back(nullptr);
    return found->second(count, args.data());
}
