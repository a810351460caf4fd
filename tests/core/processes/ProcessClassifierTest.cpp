// Process classifier: single records, inheritance from ancestors and the
// attribution of virtual machines; work categories.
#include "processes/ProcessClassifier.hpp"

#include "processes/DevProcessClassifier.hpp"
#include "processes/HeavyJobDetector.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace tolvane;

namespace {

// Checks how a process record is turned into a work category and an item name. It starts with
// single records, then takes whole readings, where a generic process borrows the class of an
// ancestor and a virtual machine is given to an owner by start times. The toolchain table runs
// each record through both the classifier and the heavy-job detector, so that the two agree on
// what a build is. The tests share no state, and each one builds its own records.
ProcessRecord rec(int32_t pid, int32_t ppid, std::string path, std::string name = "", uint32_t uid = 501,
                  std::vector<std::string> args = {}, TimePoint start = 1000) {
    ProcessRecord r;
    r.pid = pid;
    r.ppid = ppid;
    r.path = std::move(path);
    // The default is a neutral "proc", not the end of the path, so a case that gives no name shows
    // that the path, the arguments or the uid decided.
    r.name = name.empty() ? "proc" : std::move(name);
    r.uid = uid;
    r.arguments = std::move(args);
    r.startDate = start;
    return r;
}

Classification kind(WorkCategory g, std::string item) { return {g, std::move(item)}; }

} // namespace

TEST(ProcessClassifier, ClassifyOne) {
    const struct {
        const char* what;
        ProcessRecord record;
        Classification expected;
        // Marks a class that is only a fallback: a generic process may take over the class of an
        // ancestor, as the inheritance test below shows. A wrong flag would either hide a helper's
        // real owner or overwrite a firm match.
        bool generic;
    } cases[] = {
        {"claude by name, no path", rec(5, 1, "", "claude"), kind(WorkCategory::claude, "Claude Code"), false},
        {"node running .../claude", rec(5, 1, "/usr/bin/node", "node", 501, {"node", "/home/u/.npm/bin/claude"}),
         kind(WorkCategory::claude, "Claude Code"), false},
        {"node with bare word claude", rec(5, 1, "/usr/bin/node", "node", 501, {"node", "claude"}),
         kind(WorkCategory::otherDev, "node"), true},
        {"node titled claude", rec(5, 1, "/usr/bin/node", "node", 501, {"claude"}),
         kind(WorkCategory::claude, "Claude Code"), false},
        {"python running .../claude", rec(5, 1, "/usr/bin/python3.11", "python3", 501, {"python3", "-u", "./claude"}),
         kind(WorkCategory::claude, "Claude Code"), false},
        {"python with bare word claude", rec(5, 1, "/usr/bin/python3", "python3", 501, {"python3", "claude"}),
         kind(WorkCategory::otherDev, "python3"), true},
        {"vm", rec(5, 1, "/System/Library/Frameworks/com.apple.Virtualization.VirtualMachine.xpc/x"),
         kind(WorkCategory::other, "Máy ảo khác"), false},
        {"claude app", rec(5, 1, "/Applications/Claude.app/Contents/MacOS/Claude"),
         kind(WorkCategory::claude, "App Claude"), false},
        {"simulator", rec(5, 1, "/Library/Developer/CoreSimulator/x/launchd_sim"),
         kind(WorkCategory::xcode, "Simulator"), false},
        {"clang inside Xcode", rec(5, 1, "/Applications/Xcode.app/Contents/Developer/usr/bin/clang"),
         kind(WorkCategory::xcode, "Biên dịch"), false},
        {"Xcode itself", rec(5, 1, "/Applications/Xcode.app/Contents/MacOS/Xcode"), kind(WorkCategory::xcode, "Xcode"),
         false},
        {"clang from /usr/bin", rec(5, 1, "/usr/bin/clang"), kind(WorkCategory::xcode, "Biên dịch"), false},
        {"gradle", rec(5, 1, "/usr/bin/java", "java", 501, {"java", "-cp", "x", "org.gradle.launcher.daemon.Main"}),
         kind(WorkCategory::android, "Gradle"), false},
        {"plain java", rec(5, 1, "/usr/bin/java", "java", 501, {"java", "-jar", "x.jar"}),
         kind(WorkCategory::otherDev, "java"), true},
        {"emulator by path", rec(5, 1, "/home/u/Android/sdk/emulator/qemu/x"),
         kind(WorkCategory::android, "Emulator Android"), false},
        {"adb", rec(5, 1, "/opt/platform-tools/adb"), kind(WorkCategory::android, "adb"), false},
        {"docker desktop", rec(5, 1, "/opt/docker-desktop/com.docker.backend"),
         kind(WorkCategory::docker, "Docker Desktop"), false},
        {"browser by bundle", rec(5, 1, "/Applications/Safari.app/Contents/MacOS/Safari"),
         kind(WorkCategory::browsers, "Safari"), false},
        {"browser by alias", rec(5, 1, "/opt/google/chrome/chrome"), kind(WorkCategory::browsers, "Google Chrome"),
         false},
        {"webkit",
         rec(5, 1, "/System/Library/Frameworks/WebKit.framework/XPCServices/com.apple.WebKit.WebContent.xpc/x"),
         kind(WorkCategory::browsers, "WebKit"), true},
        {"chat", rec(5, 1, "/Applications/Slack.app/Contents/MacOS/Slack"), kind(WorkCategory::chat, "Slack"), false},
        {"SynologyDrive", rec(5, 1, "/Applications/SynologyDrive.app/Contents/MacOS/x"),
         kind(WorkCategory::cloudSync, "Synology Drive"), false},
        {"ide", rec(5, 1, "/usr/share/code/code"), kind(WorkCategory::ide, "Code"), false},
        {"language server", rec(5, 1, "/home/u/.x/language_server_linux_x64"),
         kind(WorkCategory::ide, "Language server"), true},
        {"python runtime", rec(5, 1, "/usr/bin/python3", "python3"), kind(WorkCategory::otherDev, "python3"), true},
        {"user app elsewhere", rec(5, 1, "/opt/tool/bin/tool"), kind(WorkCategory::other, "tool"), true},
        {"root process elsewhere", rec(5, 1, "/opt/tool/bin/tool", "", 0), kind(WorkCategory::system, "Hệ thống"),
         false},
        {"user process under /usr/libexec", rec(5, 1, "/usr/libexec/x"), kind(WorkCategory::system, "Hệ thống"), true},
        {"no path, unknown name", rec(5, 1, "", "mystery"), kind(WorkCategory::system, "Hệ thống"), true},
    };
    // Some neighbouring rows differ in one detail. For node, "/home/u/.npm/bin/claude" as the
    // script is a match, but the bare word "claude" is not, as it could be any argument; as the
    // very first argument it is the process title and matches again. The same "/opt/tool/bin/tool"
    // is a generic user app for uid 501 and firmly system for uid 0.
    for (const auto& c : cases) {
        // Classifies the record on its own, without looking at any parent, so the ppid of 1 in the
        // table plays no part.
        const auto [got, generic] = ProcessClassifier::classifyOne(c.record);
        EXPECT_EQ(got, c.expected) << c.what << ": " << got.item;
        EXPECT_EQ(generic, c.generic) << c.what;
    }
}

TEST(ProcessClassifier, GenericProcessesInheritFromMeaningfulAncestors) {
    const std::vector<ProcessRecord> records = {
        rec(10, 1, "/usr/share/code/code"),                                      // ide, Code
        rec(11, 10, "/usr/share/code/code"),                                     // helper of the same app
        rec(12, 11, "/usr/bin/node", "node"),                                    // → Code through two levels
        rec(20, 1, "/usr/bin/node", "node"),                                     // parent chain ends at init
        rec(30, 1, "/System/Library/x/com.apple.Virtualization.VirtualMachine"), // vm
        rec(31, 30, "/usr/bin/python3", "python3"),                              // doesn't inherit the vm
        rec(40, 99, "/usr/bin/python3", "python3"),                              // parent not in the reading
    };
    // Takes the complete reading, since parents are looked up among the same records. Each record
    // gets an entry, also when no ancestor helps.
    const auto map = ProcessClassifier::classify(records);
    ASSERT_EQ(map.size(), records.size());
    EXPECT_EQ(map.at(12), kind(WorkCategory::ide, "Code"));
    // With nothing above it but init, the process keeps its own fallback class.
    EXPECT_EQ(map.at(20), kind(WorkCategory::otherDev, "node"));
    // A virtual machine is no source of inheritance: python3 under pid 30 stays python3 instead of
    // becoming part of the machine.
    EXPECT_EQ(map.at(31), kind(WorkCategory::otherDev, "python3"));
    // Pid 99 is not among the records, so the walk ends there without an error.
    EXPECT_EQ(map.at(40), kind(WorkCategory::otherDev, "python3"));
}

TEST(ProcessClassifier, AncestorWalkStopsAfterFortySteps) {
    std::vector<ProcessRecord> records = {rec(1000, 1, "/usr/share/code/code")};
    // A straight line of node processes, each the child of the one before. Pid 1000 + i is
    // therefore i steps below the app, which makes the limit readable from the pid: 1040 is 40
    // steps away, 1041 is 41. Such a limit also ends the walk should parent links ever form a
    // circle.
    for (int i = 1; i <= 41; ++i) records.push_back(rec(1000 + i, 1000 + i - 1, "/usr/bin/node", "node"));
    const auto map = ProcessClassifier::classify(records);
    EXPECT_EQ(map.at(1040), kind(WorkCategory::ide, "Code")) << "40th ancestor is the app";
    EXPECT_EQ(map.at(1041), kind(WorkCategory::otherDev, "node")) << "the app is the 41st ancestor";
}

TEST(ProcessClassifier, VirtualMachinesBelongToTheLaterStartedOwner) {
    const std::string vm =
        "/System/Library/Frameworks/Virtualization.framework/com.apple.Virtualization.VirtualMachine.xpc/x";
    // Builds one reading with both possible owners and a machine, and returns the machine's class.
    // The machine's parent is always init, so parentage says nothing and the start times have to
    // decide.
    const auto run = [&](TimePoint claudeStart, TimePoint dockerStart, TimePoint vmStart, int32_t claudeParent = 1) {
        const std::vector<ProcessRecord> records = {
            rec(10, claudeParent, "/Applications/Claude.app/Contents/MacOS/Claude", "", 501, {}, claudeStart),
            rec(20, 1, "/Applications/Docker.app/Contents/MacOS/Docker", "", 501, {}, dockerStart),
            rec(30, 1, vm, "", 501, {}, vmStart),
        };
        return ProcessClassifier::classify(records).at(30);
    };
    // Both owners started before the machine at 300, so the later one wins: 200 against 100.
    EXPECT_EQ(run(100, 200, 300), kind(WorkCategory::docker, "Máy ảo Docker"));
    EXPECT_EQ(run(200, 100, 300), kind(WorkCategory::claude, "Máy ảo Claude"));
    EXPECT_EQ(run(100, 100, 300), kind(WorkCategory::claude, "Máy ảo Claude")) << "tie goes to Claude";
    // The owner started at 400 is younger than the machine and cannot have launched it, so the
    // earlier one at 200 is taken although it is not the latest.
    EXPECT_EQ(run(200, 400, 300), kind(WorkCategory::claude, "Máy ảo Claude"));
    // Both started after the machine, so it is given to neither.
    EXPECT_EQ(run(400, 500, 300), kind(WorkCategory::other, "Máy ảo khác"));
    // The same times as two lines above, where Claude won. With parent 77 it is no longer a
    // candidate, and Docker at 400 is too late.
    EXPECT_EQ(run(200, 400, 300, 77), kind(WorkCategory::other, "Máy ảo khác")) << "Claude app not started by init";
}

TEST(WorkCategory, RawValuesNamesAndJSON) {
    // Guards the list that the loop runs over: a category missing from it would escape the checks
    // below without any failure.
    EXPECT_EQ(WorkCategories::all.size(), 11u);
    for (const auto c : WorkCategories::all) {
        // Raw values and JSON must both read back to the same category, so two categories can't
        // share a raw value.
        EXPECT_EQ(WorkCategories::fromRaw(WorkCategories::rawValue(c)), c);
        EXPECT_EQ(nlohmann::json(c).get<WorkCategory>(), c);
        EXPECT_FALSE(WorkCategories::symbol(c).empty());
    }
    EXPECT_EQ(WorkCategories::rawValue(WorkCategory::cloudSync), "cloudSync");
    // The displayed name is independent of the enumerator: xcode stands for builds of every kind,
    // which is why the toolchain programs below are expected in it.
    EXPECT_EQ(WorkCategories::name(WorkCategory::xcode), "Build, biên dịch");
    EXPECT_EQ(WorkCategories::name(WorkCategory::other), "App khác");
    EXPECT_FALSE(WorkCategories::fromRaw("Claude"));
    // Unknown text is handled in two ways: fromRaw gives back nothing, while reading JSON throws.
    EXPECT_THROW(nlohmann::json("nope").get<WorkCategory>(), nlohmann::json::exception);
}

TEST(ProcessClassifier, ToolchainProgramsAreBuilds) {
    // A build both for the grouping and for the heavy-job rules (at 50 % CPU).
    const struct {
        const char* path;
        const char* name;
        std::vector<std::string> args;
        // Usually xcode, but the Kotlin daemon is expected under android. Both count as builds for
        // the heavy-job rules.
        std::optional<WorkCategory> build; // the group of a build; none: not a build
    } cases[] = {
        {"/usr/lib/gcc/x86_64-linux-gnu/12/cc1plus", "cc1plus", {}, WorkCategory::xcode},
        {"/usr/lib/gcc/x86_64-linux-gnu/12/cc1", "cc1", {}, WorkCategory::xcode},
        {"/usr/lib/gcc/x86_64-linux-gnu/12/cc1obj", "cc1obj", {}, WorkCategory::xcode},
        {"/usr/lib/gcc/x86_64-linux-gnu/12/collect2", "collect2", {}, WorkCategory::xcode},
        {"/usr/bin/x86_64-linux-gnu-as", "as", {}, WorkCategory::xcode},
        {"/usr/bin/as", "as", {}, WorkCategory::xcode},
        {"/usr/bin/x86_64-linux-gnu-ld.bfd", "ld", {}, WorkCategory::xcode},
        {"/usr/bin/x86_64-linux-gnu-ld.gold", "ld.gold", {}, WorkCategory::xcode},
        {"/usr/bin/ld.lld-15", "ld.lld", {}, WorkCategory::xcode},
        {"/usr/lib/llvm-15/bin/lld", "lld", {}, WorkCategory::xcode},
        {"/usr/bin/mold", "mold", {}, WorkCategory::xcode},
        {"/usr/bin/aarch64-linux-gnu-gcc-12", "aarch64-linux-g", {}, WorkCategory::xcode},
        {"/usr/bin/arm-linux-gnueabihf-g++", "arm-linux-gnuea", {}, WorkCategory::xcode},
        {"/usr/bin/x86_64-w64-mingw32-ld", "x86_64-w64-ming", {}, WorkCategory::xcode},
        {"/usr/lib/llvm-15/bin/clang-15", "clang", {}, WorkCategory::xcode},
        {"/home/u/.rustup/toolchains/stable-x86_64-unknown-linux-gnu/bin/rustc", "rustc", {}, WorkCategory::xcode},
        {"/usr/lib/jvm/java-17-openjdk-amd64/bin/javac", "javac", {}, WorkCategory::xcode},
        {"", "cc1plus", {}, WorkCategory::xcode}, // path refused: the name is unmistakable
        {"/usr/lib/go-1.21/pkg/tool/linux_amd64/compile",
         "compile",
         {"compile", "-o", "/tmp/go-build2718281/b001/_pkg_.a", "-p", "main"},
         WorkCategory::xcode},
        {"/usr/lib/go-1.21/pkg/tool/linux_amd64/link",
         "link",
         {"link", "-o", "/tmp/go-build2718281/b001/exe/a.out"},
         WorkCategory::xcode},
        {"/usr/lib/jvm/java-17-openjdk-amd64/bin/java",
         "java",
         {"java", "-cp", "kotlin-daemon.jar", "org.jetbrains.kotlin.daemon.KotlinCompileDaemon"},
         WorkCategory::android},
        // False friends.
        {"/usr/bin/assistant", "assistant", {}, std::nullopt},
        {"", "as", {}, std::nullopt}, // only a command name: any program may call itself "as"
        {"", "ld", {}, std::nullopt},
        {"/home/u/bin/my-ld", "my-ld", {}, std::nullopt},
        {"/usr/bin/x86_64-ld", "x86_64-ld", {}, std::nullopt}, // one part is no triplet
        {"/usr/bin/ldconfig", "ldconfig", {}, std::nullopt},
        {"/usr/bin/gcc-ar", "gcc-ar", {}, std::nullopt},
        {"/usr/lib/go-1.21/pkg/tool/linux_amd64/compile",
         "compile",
         {"compile", "-o", "/home/u/x.a", "x.go"},
         std::nullopt},
        {"/opt/tools/compile", "compile", {}, std::nullopt},
        {"/home/u/go-builder/link", "link", {"link", "/home/u/go-builder/x"}, std::nullopt},
    };
    for (const auto& c : cases) {
        // The name is passed on as a table column of its own because it can differ from the file
        // name. For "aarch64-linux-gnu-gcc-12" it is cut to 15 bytes, "aarch64-linux-g", and the
        // compiler can then be told only from the path.
        ProcessRecord r = rec(5, 1, c.path, c.name, 1000, c.args);
        // The false friends mark the limits. With no path, "cc1plus" is a build but "as" and "ld"
        // are not. Go's "compile" counts when it writes below "/tmp/go-build2718281/", but not
        // when the output is "/home/u/x.a", and "go-builder" is not taken for such a directory
        // either.
        const auto group = ProcessClassifier::classifyOne(r).first.group;
        // The second argument is the CPU figure in percent. 50 is enough for a heavy job; the same
        // record at 10 gives nothing.
        const auto heavy = HeavyJobDetector::kind(r, 50);
        if (c.build) {
            EXPECT_EQ(group, *c.build) << c.path << " " << c.name;
            // The label is the same for each build, including the one grouped under android.
            EXPECT_EQ(heavy, "Biên dịch") << c.path << " " << c.name;
            EXPECT_EQ(HeavyJobDetector::kind(r, 10), std::nullopt) << "idle: " << c.path;
        } else {
            // Only the build group is ruled out, because the false friends fall into different
            // other groups.
            EXPECT_NE(group, WorkCategory::xcode) << c.path << " " << c.name;
            EXPECT_EQ(heavy, std::nullopt) << c.path << " " << c.name;
        }
    }
    // The target prefix goes but the linker flavour stays, since ".bfd" is part of the program's
    // name.
    EXPECT_EQ(DevProcessClassifier::toolchainName("x86_64-linux-gnu-ld.bfd"), "ld.bfd");
    // Here both ends are cut: the prefix "x86_64-linux-gnu-" and the version "-12".
    EXPECT_EQ(DevProcessClassifier::toolchainName("x86_64-linux-gnu-gcc-12"), "gcc");
    EXPECT_EQ(DevProcessClassifier::toolchainName("riscv64-unknown-elf-as"), "as");
    // Having enough dashes is not sufficient: "hello-world" is not recognised as a target, so the
    // name comes back whole. Otherwise any program ending in "-ld" could pass for a linker.
    EXPECT_EQ(DevProcessClassifier::toolchainName("hello-world-ld"), "hello-world-ld");
}
