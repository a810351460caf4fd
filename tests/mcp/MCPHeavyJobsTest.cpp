// The heavy jobs a real tolvane-mcp reports while a build runs: started in a
// pid namespace of its own, so that it sees only the stand-in toolchain
// processes of the test and none of the machine's other work.
#include "MCPProcess.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tolvane::test;
using json = nlohmann::json;

namespace {

std::vector<std::string> unshare() {
    std::vector<std::string> command{"unshare", "--pid", "--mount-proc", "--kill-child"};
    if (geteuid() != 0) command.insert(command.begin() + 1, {"--user", "--map-root-user"});
    return command;
}

bool namespacesWork() {
    std::vector<std::string> probe = unshare();
    probe.push_back("true");
    ChildProcess check(probe);
    const auto status = check.wait(30);
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

struct Build {
    TempDir dir;
    // The stand-in, copied under a toolchain program's name: a compiler is
    // told by its executable's own file name.
    std::string tool(const std::string& name) const {
        const std::string path = dir.file(name);
        std::filesystem::copy_file(binaryDir() + "/test-drivers/toolchain_stand_in", path);
        return path;
    }
    std::map<std::string, std::string> env() const {
        return {{"TOLVANE_AGENTS_DIR", dir.file("agents")},
                {"TOLVANE_MEASUREMENTS_DIR", dir.file("measurements")},
                {"HOME", dir.path()}};
    }
    // `script` runs in the namespace (in the build folder, with the server's
    // path as $1), then the server takes over its process.
    std::vector<std::string> server(const std::string& script) const {
        std::vector<std::string> command = unshare();
        command.insert(command.end(), {"sh", "-c", "cd '" + dir.path() + "' || exit; " + script + "; exec \"$1\"", "sh",
                                       MCPProcess::path()});
        return command;
    }
};

json heavyJobs(MCPProcess& server) { return server.payload("heavy_processes")["heavy_jobs_running"]; }

} // namespace

// A fresh server has no earlier reading to measure against: a linker that
// has burnt CPU since it started is busy at the first question, one that has
// slept since is not.
TEST(MCPHeavyJobs, ALinkerStartedTwoSecondsEarlierIsARunningJobAtTheFirstCall) {
    if (!namespacesWork()) GTEST_SKIP() << "no pid namespaces here";
    {
        Build build;
        const std::string ld = build.tool("ld");
        MCPProcess server(build.env(), build.server("'" + ld + "' burn 30 & sleep 2"));
        EXPECT_EQ(heavyJobs(server), json({"Biên dịch"}));
    }
    {
        Build build;
        const std::string ld = build.tool("ld");
        MCPProcess server(build.env(), build.server("'" + ld + "' sleep 30 & sleep 2"));
        EXPECT_EQ(heavyJobs(server), json::array());
    }
}

// Each g++ runs its own cc1plus; four of them under one make -j4 are one build.
TEST(MCPHeavyJobs, MakeWithFourParallelCompilesIsOneJob) {
    if (!namespacesWork()) GTEST_SKIP() << "no pid namespaces here";
    Build build;
    const std::string gxx = build.tool("g++");
    const std::string cc1plus = build.tool("cc1plus");
    std::ofstream makefile(build.dir.file("Makefile"));
    makefile << "all: a b c d\na b c d:\n\t'" << gxx << "' run '" << cc1plus << "' burn 12\n";
    makefile.close();
    MCPProcess server(build.env(),
                      build.server("make -s -j4 >/dev/null 2>&1 & "
                                   "while [ $(ls | grep -c '^started') -lt 4 ]; do sleep 0.1; done; sleep 1"));
    // Asked once all four compile; again while a machine too busy to give
    // them their share shows no job yet.
    json first = heavyJobs(server);
    for (int again = 0; again < 12 && first.empty(); ++again) {
        sleepSeconds(0.5);
        first = heavyJobs(server);
    }
    EXPECT_EQ(first, json({"Biên dịch"}));
    sleepSeconds(3);
    EXPECT_EQ(heavyJobs(server), json({"Biên dịch"}));
}
