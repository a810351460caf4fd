// Recognises builds, compilations and test runs in one process reading.
#include "processes/HeavyJobDetector.hpp"

#include "processes/DevProcessClassifier.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_set>

namespace tolvane::HeavyJobDetector {

namespace DPC = DevProcessClassifier;

namespace {

bool has(const std::vector<std::string>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

std::optional<std::string> scriptKind(const std::vector<std::string>& words, const std::vector<std::string>& raw) {
    if (has(words, "next") && has(words, "build")) return "next build";
    if (has(words, "vite") && has(words, "build")) return "vite build";
    if (has(words, "webpack") && !has(words, "serve")) return "webpack";
    if (has(words, "tsc") && !has(raw, "--watch") && !has(raw, "-w")) return "tsc";
    if (has(words, "jest")) return "jest";
    if (has(words, "vitest") && (has(words, "run") || has(raw, "--run"))) return "vitest";
    if (has(words, "playwright") && has(words, "test")) return "Playwright test";
    if (has(words, "pytest")) return "pytest";
    static constexpr std::array<std::string_view, 4> managers{"npm", "pnpm", "yarn", "bun"};
    for (const auto& word : words) {
        if (std::find(managers.begin(), managers.end(), word) == managers.end()) continue;
        if (has(words, "test")) return word + " test";
        if (has(words, "build")) return word + " build";
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> kind(const ProcessRecord& record, double cpu) {
    const std::string name = DPC::fileName(record);
    auto words = DPC::arguments(record);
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
        if (gradle && cpu >= 50) return "Gradle build";
        return std::nullopt;
    }
    if (DPC::runtimes().contains(name) || DPC::runtimes().contains(record.name) || DPC::isTestBrowser(record))
        return scriptKind(words, raw);
    return std::nullopt;
}

std::vector<HeavyJob> jobs(const ProcessTable& table) {
    std::map<int32_t, std::string> labels; // ascending pid
    for (const auto& record : table.records())
        if (auto label = kind(record, table.cpuOf(record.pid))) labels[record.pid] = std::move(*label);
    std::vector<HeavyJob> result;
    std::unordered_set<std::string> seen;
    for (const auto& [pid, label] : labels) {
        const ProcessRecord& record = *table.find(pid);
        bool underLabelled = false;
        int32_t p = record.ppid;
        for (int step = 0; step < 40 && p >= 2; ++step) {
            const ProcessRecord* parent = table.find(p);
            if (!parent) break;
            if (labels.contains(p)) {
                underLabelled = true;
                break;
            }
            p = parent->ppid;
        }
        if (underLabelled) continue;
        const std::string key =
            DPC::isCompiler(record) ? "cc:" + std::to_string(record.ppid) : "job:" + std::to_string(pid);
        if (seen.insert(key).second) result.push_back({label, pid});
    }
    return result;
}

} // namespace tolvane::HeavyJobDetector
