/*
 * Exercises heavy job detection in two layers. HeavyJobDetector::kind labels one record from its
 * path, arguments and CPU figure, while HeavyJobDetector::jobs works on a whole ProcessTable and
 * folds related processes into single entries. The case table covers labelling alone; the later
 * tests build small process trees, pass them through the local jobs helper and compare the
 * complete result. Those comparisons are between vectors, so the order of the jobs matters as well
 * as their labels and pids.
 */
#include "processes/HeavyJobDetector.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

ProcessRecord proc(int32_t pid, int32_t ppid, std::string path, std::vector<std::string> args = {}) {
    ProcessRecord r;
    r.pid = pid;
    r.ppid = ppid;
    r.path = std::move(path);
    // A path without a slash also works: rfind returns npos, npos + 1 wraps to 0 and the whole
    // path becomes the name. It reads r.path because the parameter has already been moved from.
    r.name = r.path.substr(r.path.rfind('/') + 1);
    r.arguments = std::move(args);
    return r;
}

std::vector<HeavyJob> jobs(const std::vector<ProcessRecord>& records, CPUMap cpu) {
    return HeavyJobDetector::jobs(ProcessTable(records, std::move(cpu)));
}

} // namespace

TEST(HeavyJobDetector, KindRules) {
    struct Case {
        ProcessRecord record;
        double cpu;
        // Here nullopt is an expected result: kind must return no label for the record.
        std::optional<std::string> label;
    } cases[] = {
        {proc(1, 0, "/usr/bin/xcodebuild"), 0, "Xcode build"},
        {proc(1, 0, "/usr/bin/swift-build"), 0, "SwiftPM build"},
        {proc(1, 0, "/usr/bin/swift-test"), 0, "SwiftPM test"},
        {proc(1, 0, "/home/u/.cargo/bin/cargo", {"cargo", "check"}), 0, "Cargo"},
        {proc(1, 0, "/home/u/.cargo/bin/cargo", {"cargo", "run"}), 0, std::nullopt},
        {proc(1, 0, "/home/u/.cargo/bin/cargo"), 0, std::nullopt}, // as read from the table: no words
        {proc(1, 0, "/usr/local/go/bin/go", {"go", "test", "./..."}), 0, "Go build"},
        {proc(1, 0, "/usr/local/go/bin/go", {"go", "run", "."}), 0, std::nullopt},
        {proc(1, 0, "/usr/bin/pytest"), 0, "pytest"},
        {proc(1, 0, "/usr/bin/docker", {"docker", "build", "."}), 0, "Docker build"},
        {proc(1, 0, "/usr/bin/docker", {"docker", "run", "x"}), 99, std::nullopt},
        {proc(1, 0, "/usr/bin/buildkitd"), 25, "Docker build"},
        {proc(1, 0, "/usr/bin/buildkitd"), 10, std::nullopt},
        {proc(1, 0, "/usr/bin/clang"), 19.9, std::nullopt},
        {proc(1, 0, "/usr/bin/clang"), 20.0, "Biên dịch"},
        {proc(1, 0, "/usr/bin/rustc"), NAN, std::nullopt},
        {proc(1, 0, "/usr/bin/java", {"java", "-cp", "x", "org.gradle.launcher.daemon.bootstrap.GradleDaemon"}), 60,
         "Gradle build"},
        {proc(1, 0, "/usr/bin/java", {"java", "-cp", "gradle.jar", "GradleDaemon"}), 50.0, "Gradle build"},
        {proc(1, 0, "/usr/bin/java", {"java", "GradleDaemon"}), 40, std::nullopt},
        {proc(1, 0, "/usr/bin/java", {"java", "-jar", "app.jar"}), 90, std::nullopt},
        {proc(1, 0, "/usr/bin/node", {"node", "/usr/bin/npm", "run", "build"}), 0, "npm build"},
        {proc(1, 0, "/usr/bin/node", {"node", "/usr/bin/yarn", "test"}), 0, "yarn test"},
        {proc(1, 0, "/usr/bin/node", {"node", "/usr/bin/pnpm", "build", "test"}), 0, "pnpm test"},
        {proc(1, 0, "/usr/bin/node", {"node", "/usr/bin/npm", "run", "dev"}), 0, std::nullopt},
        {proc(1, 0, "/usr/bin/node", {"node", "/p/node_modules/.bin/tsc", "--watch"}), 0, std::nullopt},
        {proc(1, 0, "/usr/bin/node", {"node", "/p/node_modules/.bin/tsc", "-w"}), 0, std::nullopt},
        {proc(1, 0, "/usr/bin/node", {"node", "/p/node_modules/.bin/tsc"}), 0, "tsc"},
        {proc(1, 0, "/usr/bin/node", {"node", "/p/node_modules/.bin/vitest"}), 0, std::nullopt},
        {proc(1, 0, "/usr/bin/node", {"node", "/p/node_modules/.bin/vitest", "run"}), 0, "vitest"},
        {proc(1, 0, "/usr/bin/node", {"node", "/p/node_modules/.bin/vitest", "--run"}), 0, "vitest"},
        {proc(1, 0, "/usr/bin/node", {"node", "/p/node_modules/.bin/next", "build"}), 0, "next build"},
        {proc(1, 0, "/usr/bin/node", {"node", "/p/node_modules/.bin/vite", "build"}), 0, "vite build"},
        {proc(1, 0, "/usr/bin/node", {"node", "/p/node_modules/.bin/webpack"}), 0, "webpack"},
        {proc(1, 0, "/usr/bin/node", {"node", "/p/node_modules/.bin/webpack", "serve"}), 0, std::nullopt},
        {proc(1, 0, "/usr/bin/node", {"node", "/p/node_modules/.bin/jest"}), 0, "jest"},
        {proc(1, 0, "/usr/bin/node", {"node", "/p/node_modules/.bin/playwright", "test"}), 0, "Playwright test"},
        {proc(1, 0, "/usr/bin/python3", {"python3", "-m", "pytest"}), 0, "pytest"},
        {proc(1, 0, "/usr/bin/node"), 100, std::nullopt},
        {proc(1, 0, "/usr/bin/make", {"make"}), 100, std::nullopt},
    };
    for (const auto& c : cases) {
        // Many rows share /usr/bin/node as their path, so the failure message needs the arguments
        // to tell which row broke.
        std::string args;
        for (const auto& a : c.record.arguments) args += a + " ";
        EXPECT_EQ(HeavyJobDetector::kind(c.record, c.cpu), c.label) << c.record.path << " " << args;
    }
}

TEST(HeavyJobDetector, OneJobPerTree) {
    // xcodebuild with compiler children: one job for xcodebuild.
    std::vector<ProcessRecord> xcode{proc(10, 1, "/usr/bin/xcodebuild"), proc(11, 10, "/usr/bin/clang"),
                                     proc(12, 10, "/usr/bin/swift-frontend")};
    // At 50 both compilers are above the limit and would be labelled alone; they vanish only
    // because their parent 10 is labelled, even though that parent is the least busy of the three.
    CPUMap hot{{10, 5}, {11, 50}, {12, 50}};
    EXPECT_EQ(jobs(xcode, hot), (std::vector<HeavyJob>{{"Xcode build", 10}}));

    // Three clang of one parent under an unlabelled shell: the lowest pid.
    std::vector<ProcessRecord> make{proc(100, 1, "/bin/bash"),        proc(300, 100, "/usr/bin/clang"),
                                    proc(200, 100, "/usr/bin/clang"), proc(250, 100, "/usr/bin/clang"),
                                    proc(400, 101, "/usr/bin/clang"), proc(101, 1, "/bin/bash")};
    CPUMap c35{{300, 35}, {200, 35}, {250, 35}, {400, 35}};
    // Pids 200, 250 and 300 share parent 100 and collapse into 200, although 300 is listed first.
    // Pid 400 hangs under the other shell, 101, so it stays separate.
    EXPECT_EQ(jobs(make, c35), (std::vector<HeavyJob>{{"Biên dịch", 200}, {"Biên dịch", 400}}));

    // Compilers whose starter has exited share the key of parent 1.
    std::vector<ProcessRecord> orphans{proc(500, 1, "/usr/bin/clang"), proc(501, 1, "/usr/bin/ld")};
    // The linker carries the same label as the compiler, so both fall into one group. Parent 1 has
    // no record in this table, and grouping by its pid must still work.
    EXPECT_EQ(jobs(orphans, {{500, 30}, {501, 30}}), (std::vector<HeavyJob>{{"Biên dịch", 500}}));

    // A labelled ancestor hides a labelled descendant even when a cold
    // compiler (no label) sits between them; a pid without CPU counts 0.
    std::vector<ProcessRecord> nested{proc(20, 1, "/usr/bin/node", {"node", "/usr/bin/npm", "test"}),
                                      proc(21, 20, "/usr/bin/clang"),
                                      proc(22, 21, "/usr/bin/node", {"node", "/p/node_modules/.bin/jest"})};
    // Pid 21 has no label at CPU 0, so the walk from 22 must go on past it to reach 20. Stopping
    // at the first unlabelled parent would report jest as a second job.
    EXPECT_EQ(jobs(nested, {}), (std::vector<HeavyJob>{{"npm test", 20}}));

    EXPECT_TRUE(jobs({}, {}).empty());
    // High CPU alone does not make a job; the program must match a rule too.
    EXPECT_TRUE(jobs({proc(5, 1, "/usr/bin/vim")}, {{5, 100}}).empty());
}

// Each g++ driver runs its own cc1plus, and make runs each recipe through a
// shell: still one build, whatever its -j.
TEST(HeavyJobDetector, OneBuildIsOneJob) {
    // One recipe takes four pids derived from the shell: 101 gives driver 111, cc1plus 121 and as
    // 131. Shell pids within one tree must therefore not differ by 10, 20 or 30, or two records
    // would share a pid.
    const auto compile = [](int32_t shell, int32_t parent) {
        return std::vector<ProcessRecord>{proc(shell, parent, "/bin/sh", {"sh", "-c", "g++ -c x.cpp"}),
                                          proc(shell + 10, shell, "/usr/bin/g++"),
                                          proc(shell + 20, shell + 10, "/usr/lib/gcc/x86_64-linux-gnu/12/cc1plus"),
                                          proc(shell + 30, shell + 10, "/usr/bin/as")};
    };
    // Each pair is a shell pid and its parent; the parent should be a pid present in top,
    // otherwise the recipe hangs outside the tree under test.
    const auto tree = [&](std::vector<ProcessRecord> top, std::vector<std::pair<int32_t, int32_t>> compiles) {
        for (const auto& [shell, parent] : compiles)
            for (auto& record : compile(shell, parent)) top.push_back(std::move(record));
        return top;
    };
    // Every cc1plus and as busy.
    const auto busy = [](const std::vector<ProcessRecord>& records) {
        CPUMap cpu;
        // Shells, drivers and build tools get no entry and so count as 0. A job reported under
        // make's pid can then only come from the compilers below it.
        for (const auto& r : records)
            if (r.path.ends_with("cc1plus") || r.path.ends_with("/as")) cpu[r.pid] = 100;
        return cpu;
    };
    const auto jobsOf = [&](const std::vector<ProcessRecord>& records) { return jobs(records, busy(records)); };
    const ProcessRecord bash = proc(50, 1, "/bin/bash");

    // make -j4: one job, represented by make.
    const auto makeJ4 =
        tree({bash, proc(100, 50, "/usr/bin/make", {"make", "-j4"})}, {{101, 100}, {102, 100}, {103, 100}, {104, 100}});
    // Eight busy processes, a cc1plus and an as for each of four recipes, end up as one entry. It
    // bears pid 100, which has no CPU of its own, and not the shell 50 above it.
    EXPECT_EQ(jobsOf(makeJ4), (std::vector<HeavyJob>{{"Biên dịch", 100}}));

    // Two separate builds stay two jobs, one quiet build is none.
    auto two = tree({bash, proc(100, 50, "/usr/bin/make"), proc(60, 1, "/bin/bash"), proc(200, 60, "/usr/bin/ninja")},
                    {{101, 100}, {102, 100}, {201, 200}});
    EXPECT_EQ(jobsOf(two), (std::vector<HeavyJob>{{"Biên dịch", 100}, {"Biên dịch", 200}}));
    // The same tree without CPU figures: a build tool is no job while none of its compilers is
    // busy.
    EXPECT_TRUE(jobs(two, {}).empty());

    // A build that runs itself again is one build: make in subfolders through
    // a shell, ninja under cmake --build, rustc under cargo.
    const auto nested = tree({bash, proc(300, 50, "/usr/bin/make"), proc(301, 300, "/bin/sh"),
                              proc(302, 301, "/usr/bin/make"), proc(303, 300, "/usr/bin/make")},
                             {{304, 302}, {305, 302}, {306, 303}});
    // The outermost tool represents the build. From 304 the walk meets make at 302, then the shell
    // 301, then make at 300; stopping at the nearest make would give two jobs, 302 and 303.
    EXPECT_EQ(jobsOf(nested), (std::vector<HeavyJob>{{"Biên dịch", 300}}));
    const auto cmake = tree({bash, proc(400, 50, "/usr/bin/cmake", {"cmake", "--build", "build"}),
                             proc(401, 400, "/usr/bin/ninja"), proc(402, 401, "/usr/bin/ccache")},
                            {{403, 402}, {404, 402}});
    // The compiler launcher 402 and ninja 401 are both passed on the way up to cmake.
    EXPECT_EQ(jobsOf(cmake), (std::vector<HeavyJob>{{"Biên dịch", 400}}));
    const std::vector<ProcessRecord> cargo{bash, proc(500, 50, "/home/u/.cargo/bin/cargo"),
                                           proc(501, 500, "/home/u/.rustup/toolchains/stable/bin/rustc"),
                                           proc(502, 500, "/home/u/.rustup/toolchains/stable/bin/rustc")};
    // This cargo record has no arguments, so it gets no "Cargo" label of its own and the job takes
    // the label of its rustc children. The CPU map is written out because busy only recognises
    // cc1plus and as.
    EXPECT_EQ(jobs(cargo, {{501, 100}, {502, 100}}), (std::vector<HeavyJob>{{"Biên dịch", 500}}));

    // Without a build tool: a driver with its passes is one job; drivers of
    // one shell are one, of two shells two.
    std::vector<ProcessRecord> loose{bash, proc(60, 1, "/bin/bash")};
    // Pairs of driver and shell: 611 and 612 run under shell 50, 613 under shell 60.
    for (const auto& [driver, shell] : std::vector<std::pair<int32_t, int32_t>>{{611, 50}, {612, 50}, {613, 60}}) {
        loose.push_back(proc(driver, shell, "/usr/bin/g++"));
        loose.push_back(proc(driver + 10, driver, "/usr/lib/gcc/x86_64-linux-gnu/12/cc1plus"));
        loose.push_back(proc(driver + 20, driver, "/usr/bin/as"));
    }
    // The drivers are idle, so the busy passes stand for the job. Under shell 50 those are 621,
    // 631, 622 and 632, of which 621 is lowest; under shell 60 they are 623 and 633, which gives
    // 623.
    EXPECT_EQ(jobsOf(loose), (std::vector<HeavyJob>{{"Biên dịch", 621}, {"Biên dịch", 623}}));
}

TEST(HeavyJobDetector, AncestorWalkIsBoundedAndSurvivesCycles) {
    // A labelled root with 45 unlabelled shells between it and a labelled
    // leaf: the leaf is judged on 40 ancestors only and becomes its own job.
    std::vector<ProcessRecord> chain{proc(2, 1, "/usr/bin/xcodebuild")};
    // Adds pids 3 to 47, each the child of the one before.
    for (int32_t pid = 3; pid < 48; ++pid) chain.push_back(proc(pid, pid - 1, "/bin/sh"));
    chain.push_back(proc(48, 47, "/usr/bin/pytest"));
    // The 40th ancestor of 48 is pid 8, while xcodebuild at pid 2 is the 46th, so its label is
    // never seen from the leaf.
    EXPECT_EQ(jobs(chain, {}), (std::vector<HeavyJob>{{"Xcode build", 2}, {"pytest", 48}}));
    // Parent links that loop above a process end the walk after 40 steps.
    std::vector<ProcessRecord> loop{proc(7, 8, "/usr/bin/pytest"), proc(8, 9, "/bin/sh"), proc(9, 8, "/bin/sh")};
    // Pids 8 and 9 are each other's parent. Without the step limit this call would hang instead of
    // failing.
    EXPECT_EQ(jobs(loop, {}), (std::vector<HeavyJob>{{"pytest", 7}}));
}
