// Recognises builds, compilations and test runs in one process reading.
#include "processes/HeavyJobDetector.hpp"

#include "processes/DevProcessClassifier.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>

namespace tolvane::HeavyJobDetector {

namespace DPC = DevProcessClassifier;

namespace {

// Compares whole words, so "build" does not match "build:web".
bool has(const std::vector<std::string>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Named tools are tried before package managers, so a command line holding both gets the tool's
// label. Flags are looked up in the raw arguments because `words` has already been shortened by
// commandName.
std::optional<std::string> scriptKind(const std::vector<std::string>& words, const std::vector<std::string>& raw) {
    if (has(words, "next") && has(words, "build")) return "next build";
    if (has(words, "vite") && has(words, "build")) return "vite build";
    // With "serve" webpack is no build, and likewise tsc in watch mode and vitest without a run
    // word; these keep running and would otherwise be a job without end.
    if (has(words, "webpack") && !has(words, "serve")) return "webpack";
    if (has(words, "tsc") && !has(raw, "--watch") && !has(raw, "-w")) return "tsc";
    if (has(words, "jest")) return "jest";
    if (has(words, "vitest") && (has(words, "run") || has(raw, "--run"))) return "vitest";
    if (has(words, "playwright") && has(words, "test")) return "Playwright test";
    if (has(words, "pytest")) return "pytest";
    static constexpr std::array<std::string_view, 4> managers{"npm", "pnpm", "yarn", "bun"};
    // The first manager in word order decides and ends the search: "npm run build" gives "npm
    // build", while "npm install yarn" gives nothing, without trying yarn.
    for (const auto& word : words) {
        if (std::find(managers.begin(), managers.end(), word) == managers.end()) continue;
        if (has(words, "test")) return word + " test";
        if (has(words, "build")) return word + " build";
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

// The first matching name wins, and several branches return nothing on purpose so that a later,
// broader test cannot label the process. The CPU figure matters only for buildkitd, compilers and
// Gradle.
std::optional<std::string> kind(const ProcessRecord& record, double cpu) {
    const std::string name = DPC::fileName(record);
    auto words = DPC::arguments(record);
    // Reduces script paths to tool names, so that node running npm-cli.js is seen as npm by the
    // word tests.
    for (auto& word : words) word = DPC::commandName(word);
    const auto& raw = record.arguments;

    if (name == "xcodebuild") return "Xcode build";
    if (name == "swift-build") return "SwiftPM build";
    if (name == "swift-test") return "SwiftPM test";
    if (name == "cargo") {
        if (has(words, "build") || has(words, "test") || has(words, "check")) return "Cargo";
        return std::nullopt;
    }
    if (name == "go") {
        if (has(words, "build") || has(words, "test")) return "Go build";
        return std::nullopt;
    }
    if (name == "pytest") return "pytest";
    if (name == "docker" && has(words, "build")) return "Docker build";
    if (name == "buildkitd") {
        if (cpu >= 20) return "Docker build";
        return std::nullopt;
    }
    // Stands before the Java test, so a compiler or compiler daemon running on a JVM is held to 20
    // % and not to Gradle's 50 %.
    if (DPC::isCompiler(record) || DPC::isCompilerDaemon(record)) {
        if (cpu >= 20) return "Biên dịch";
        return std::nullopt;
    }
    if (name == "java" || record.name == "java") {
        std::string joined;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (i > 0) joined += ' ';
            joined += raw[i];
        }
        const bool gradle =
            joined.find("GradleDaemon") != std::string::npos || joined.find("org.gradle") != std::string::npos;
        // The daemon's command line looks the same when it is idle, so only CPU use tells a build:
        // 50 counts, 49.9 does not.
        if (gradle && cpu >= 50) return "Gradle build";
        return std::nullopt;
    }
    if (DPC::runtimes().contains(name) || DPC::runtimes().contains(record.name) || DPC::isTestBrowser(record))
        return scriptKind(words, raw);
    return std::nullopt;
}

namespace {

// A program that runs a build's compilers, assemblers and linkers.
bool isBuildTool(const ProcessRecord& record) {
    static const DPC::NameSet tools{"make",       "gmake",       "ninja",      "samu",    "cmake", "meson",
                                    "cargo",      "go",          "gradle",     "gradlew", "bazel", "bazelisk",
                                    "xcodebuild", "swift-build", "swift-test", "scons"};
    const std::string name = DPC::fileName(record);
    if (tools.contains(name) || tools.contains(record.name)) return true;
    const auto& raw = record.arguments;
    if (name == "java" || record.name == "java") {
        for (const auto& word : raw)
            if (word.find("GradleDaemon") != std::string::npos || word.find("org.gradle") != std::string::npos ||
                word.starts_with("bazel("))
                return true;
        return false;
    }
    if (!DPC::runtimes().contains(name) && !DPC::runtimes().contains(record.name)) return false;
    // A script runner: meson, or a package manager running a build script.
    auto words = DPC::arguments(record);
    for (auto& word : words) word = DPC::commandName(word);
    if (has(words, "meson")) return true;
    // Matches by prefix, unlike `kind`: "pnpm run build:web" gets no label of its own, yet still
    // gathers the compilers below it into one job.
    for (std::string_view manager : {"npm", "pnpm", "yarn"}) {
        if (!has(words, manager)) continue;
        return std::any_of(words.begin(), words.end(), [](const std::string& w) { return w.starts_with("build"); });
    }
    return false;
}

} // namespace

// Labels every process first, then climbs from each labelled one. The labels must be complete
// before the climb, because a process below another labelled one is dropped as part of that job.
std::vector<HeavyJob> jobs(const ProcessTable& table) {
    std::map<int32_t, std::string> labels; // ascending pid
    for (const auto& record : table.records())
        if (auto label = kind(record, table.cpuOf(record.pid))) labels[record.pid] = std::move(*label);
    // Judged once per process: the walks below ask about the same ancestors again and again.
    std::unordered_map<int32_t, bool> buildTools;
    const auto buildTool = [&](const ProcessRecord& record) {
        // Inserts a placeholder and fills it in only when the pid is new, so a single lookup
        // serves both cases.
        auto [it, fresh] = buildTools.try_emplace(record.pid, false);
        if (fresh) it->second = isBuildTool(record);
        return it->second;
    };

    std::map<std::string, HeavyJob> found; // by job key
    for (const auto& [pid, label] : labels) {
        // The lookup cannot fail, since the labelled pids were taken from this table's records.
        const ProcessRecord& record = *table.find(pid);
        const bool compiler = DPC::isCompiler(record); // a compiler daemon serves builds of its own
        bool underLabelled = false;
        const ProcessRecord* tool = nullptr; // the nearest build tool above
        const ProcessRecord* topCompiler = &record;
        bool inCompilerChain = true;
        int32_t p = record.ppid;
        // Goes on after a build tool is found, because a labelled ancestor higher up still absorbs
        // the process. The step limit also ends a climb through parent pids that form a loop.
        for (int step = 0; step < 40 && p >= 2; ++step) {
            const ProcessRecord* parent = table.find(p);
            if (!parent) break;
            if (labels.contains(p)) {
                underLabelled = true;
                break;
            }
            // Follows only an unbroken run of compilers directly above; once another program
            // intervenes, compilers further up no longer count.
            if (inCompilerChain && DPC::isCompiler(*parent)) topCompiler = parent;
            else inCompilerChain = false;
            if (compiler && !tool && buildTool(*parent)) tool = parent;
            p = parent->ppid;
        }
        if (underLabelled) continue;

        std::string key;
        HeavyJob job{label, pid};
        if (!compiler) {
            key = "job:" + std::to_string(pid);
        } else if (tool) {
            // A build that runs itself again (make in a subfolder, ninja under
            // cmake --build) is still one build: climb to its outermost tool
            // through the shells between them.
            const ProcessRecord* above = table.parent(*tool);
            // For make 100, a shell 110 and make 120 above a compiler, the climb starts at 120,
            // passes the shell and ends with 100, giving the key "build:100". Any other program in
            // between stops it.
            for (int step = 0; step < 40 && above && above->pid >= 2; ++step) {
                if (buildTool(*above)) tool = above;
                else if (!DPC::isShell(*above)) break;
                above = table.parent(*above);
            }
            key = "build:" + std::to_string(tool->pid);
            job.pid = tool->pid;
        } else {
            // No build tool: a compiler driver and the passes it runs are one
            // job, and so are the drivers one process started.
            key = "cc:" + std::to_string(topCompiler->ppid);
        }
        // Labels are visited by ascending pid and an existing key is left alone, so the lowest pid
        // represents a group. If idle drivers 200 and 210, both started by 150, run busy passes
        // 201 and 211, both passes get "cc:150" and the job keeps pid 201.
        found.try_emplace(key, std::move(job));
    }
    std::vector<HeavyJob> result;
    result.reserve(found.size());
    for (auto& [key, job] : found) result.push_back(std::move(job));
    // The map is ordered by key text, where "build:10" comes before "build:9", so the promised pid
    // order needs its own sort.
    std::sort(result.begin(), result.end(), [](const HeavyJob& a, const HeavyJob& b) { return a.pid < b.pid; });
    return result;
}

} // namespace tolvane::HeavyJobDetector
