// Process classification by path, name, application, arguments and owner.
#include "processes/ProcessClassifier.hpp"

#include "base/Localization.hpp"
#include "base/Text.hpp"
#include "processes/ClaudeCodeProcess.hpp"
#include "processes/DevProcessClassifier.hpp"

#include <optional>
#include <unordered_set>

namespace tolvane {

namespace ItemName {
// The text is translated at the first call and then kept, so a later change of language doesn't
// reach it. `classify` compares items with these strings, which works because both sides come from
// the same function.
const std::string& appClaude() {
    static const std::string s = translate("TolvaneCore", "App Claude");
    return s;
}
const std::string& claudeVM() {
    static const std::string s = translate("TolvaneCore", "Máy ảo Claude");
    return s;
}
const std::string& claudeCode() {
    static const std::string s = "Claude Code";
    return s;
}
const std::string& xcode() {
    static const std::string s = "Xcode";
    return s;
}
const std::string& simulator() {
    static const std::string s = "Simulator";
    return s;
}
const std::string& compile() {
    static const std::string s = translate("TolvaneCore", "Biên dịch");
    return s;
}
const std::string& gradle() {
    static const std::string s = "Gradle";
    return s;
}
const std::string& emulator() {
    static const std::string s = "Emulator Android";
    return s;
}
const std::string& androidStudio() {
    static const std::string s = "Android Studio";
    return s;
}
const std::string& dockerDesktop() {
    static const std::string s = "Docker Desktop";
    return s;
}
const std::string& dockerVM() {
    static const std::string s = translate("TolvaneCore", "Máy ảo Docker");
    return s;
}
const std::string& otherVM() {
    static const std::string s = translate("TolvaneCore", "Máy ảo khác");
    return s;
}
const std::string& system() {
    static const std::string s = translate("TolvaneCore", "Hệ thống");
    return s;
}
} // namespace ItemName

namespace ProcessClassifier {

namespace {

using Set = std::unordered_set<std::string>;

// Compared with the whole application name, upper and lower case included; a name that differs in
// one letter doesn't match.
const Set& browsers() {
    static const Set s = {"Google Chrome", "Safari",         "CocCoc",        "Arc",
                          "Firefox",       "Microsoft Edge", "Brave Browser", "Opera"};
    return s;
}
const Set& chat() {
    static const Set s = {
        "Zalo",      "WeChat", "LINE",    "Telegram", "WhatsApp",           "Signal", "Microsoft Teams", "zoom.us",
        "Messenger", "Slack",  "Discord", "Skype",    "App for Google Meet"};
    return s;
}
const Set& cloudSync() {
    static const Set s = {"Google Drive", "OneDrive", "Synology Drive Client", "SynologyDrive", "Dropbox", "Box"};
    return s;
}
const Set& ide() {
    static const Set s = {"Visual Studio Code", "Code",   "Antigravity", "Antigravity IDE", "Codex", "ChatGPT",
                          "ChatGPT Classic",    "Cursor", "Gemini",      "Windsurf",        "Zed"};
    return s;
}
// Build tools of Xcode that are not compilers (those are
// DevProcessClassifier::isCompiler's).
const Set& compileTools() {
    static const Set s = {"xcodebuild",    "swift-build", "swift-driver", "SourceKitService",   "XCBBuildService",
                          "sourcekit-lsp", "ibtoold",     "actool",       "swift-plugin-server"};
    return s;
}
// Compared with the executable's base name, not the application name. A match is only a
// provisional answer, which `classify` replaces if a more telling ancestor is found.
const Set& devRuntimes() {
    static const Set s = {"node", "python", "python3", "Python", "bun", "deno",
                          "java", "ruby",   "npm",     "npx",    "uv",  "uvx"};
    return s;
}
const Set& emulators() {
    static const Set s = {"qemu-system-aarch64", "qemu-system-x86_64", "emulator", "emulator64-crash-service",
                          "netsimd"};
    return s;
}

constexpr std::string_view virtualMachine = "com.apple.Virtualization.VirtualMachine";

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

} // namespace

// The tests run from specific to general and the first match wins, so their order is part of the
// result. The flag returned with the classification marks a generic answer: one that says little
// about whom the process works for, and that `classify` may replace with an ancestor's.
std::pair<Classification, bool> classifyOne(const ProcessRecord& r) {
    const std::string& path = r.path;
    const std::string base = path.empty() ? r.name : Text::lastPathComponent(path);
    const auto is = [](WorkCategory g, std::string item, bool generic = false) {
        return std::make_pair(Classification{g, std::move(item)}, generic);
    };

    // Comes first because the path doesn't tell whose virtual machine it is; `classify` settles
    // that from start times.
    if (contains(path, virtualMachine)) return is(WorkCategory::other, ItemName::otherVM());
    // Tested before the application's paths, so a Claude Code process stored below one of them
    // isn't taken for the application.
    if (ClaudeCodeProcess::matches(r)) return is(WorkCategory::claude, ItemName::claudeCode());
    if (contains(path, "/Claude.app/") || contains(path, "/Application Support/Claude/"))
        return is(WorkCategory::claude, ItemName::appClaude());
    // Has to precede the Xcode test: a path with `/Simulator.app/` inside `/Xcode.app/` matches
    // both and belongs to the simulator.
    if (contains(path, "CoreSimulator") || contains(path, "/Simulator.app/"))
        return is(WorkCategory::xcode, ItemName::simulator());
    if (contains(path, "/Xcode.app/") || contains(path, "/Xcode-beta.app/"))
        return is(WorkCategory::xcode, compileTools().count(base) || DevProcessClassifier::isCompiler(r)
                                           ? ItemName::compile()
                                           : ItemName::xcode());
    if (compileTools().count(base) || DevProcessClassifier::isCompiler(r))
        return is(WorkCategory::xcode, ItemName::compile());
    // Ahead of the `java` test, so a Java process run from inside this bundle counts as Android
    // Studio whatever its arguments are.
    if (contains(path, "/Android Studio.app/")) return is(WorkCategory::android, ItemName::androidStudio());
    // The executable says nothing about the work, so the arguments are searched for Gradle and
    // Kotlin daemon marks. Without one, the process goes on to the later tests and can still end
    // as the generic runtime `java`.
    if (base == "java") {
        std::string joined;
        for (const auto& arg : r.arguments) {
            if (!joined.empty()) joined += ' ';
            joined += arg;
        }
        for (const char* mark : {"GradleDaemon", "org.gradle", "KotlinCompileDaemon", "gradle-launcher"})
            if (contains(joined, mark)) return is(WorkCategory::android, ItemName::gradle());
    }
    if (emulators().count(base) || contains(path, "/Android/sdk/emulator/"))
        return is(WorkCategory::android, ItemName::emulator());
    if (base == "adb") return is(WorkCategory::android, "adb");
    if (contains(path, "/Docker.app/") || contains(path, "com.docker"))
        return is(WorkCategory::docker, ItemName::dockerDesktop());

    const std::string app = r.appName();
    if (browsers().count(app)) return is(WorkCategory::browsers, app);
    // Generic, because the engine's processes work for whichever application uses them; an
    // ancestor that can be named takes them over.
    if (contains(path, "com.apple.WebKit")) return is(WorkCategory::browsers, "WebKit", true);
    if (chat().count(app)) return is(WorkCategory::chat, app);
    // The path tests also catch helpers whose application name isn't in the set. The one rewritten
    // name merges two spellings into a single item.
    if (cloudSync().count(app) || contains(path, "SynologyDrive") || contains(path, "Google Drive"))
        return is(WorkCategory::cloudSync, app == "SynologyDrive" ? std::string("Synology Drive") : app);
    if (ide().count(app)) return is(WorkCategory::ide, app);
    if (contains(base, "language_server")) return is(WorkCategory::ide, "Language server", true);
    if (devRuntimes().count(base)) return is(WorkCategory::otherDev, base, true);
    // Outside the system folders, a user's process is listed under its own application name, still
    // open to an ancestor's claim. Root's processes and those without a path go on to the last
    // line.
    if (!path.empty() && r.uid != 0) {
        bool systemPath = false;
        for (const char* prefix : {"/System/", "/usr/", "/sbin/", "/bin/", "/Library/Apple/"})
            systemPath = systemPath || path.starts_with(prefix);
        if (!systemPath) return is(WorkCategory::other, app, true);
    }
    // A process of root stays with the system. One of a user is generic here, so a `/bin/zsh`
    // started by Claude Code is counted there.
    return is(WorkCategory::system, ItemName::system(), r.uid != 0);
}

// Works in three passes: each process by itself, then generic ones by their ancestors, then
// virtual machines by start time. The later passes need the complete result of the one before,
// since records come in no assumed order.
std::unordered_map<int32_t, Classification> classify(const std::vector<ProcessRecord>& records) {
    std::unordered_map<int32_t, std::pair<Classification, bool>> own;
    std::unordered_map<int32_t, int32_t> parent;
    own.reserve(records.size() * 2);
    parent.reserve(records.size() * 2);
    for (const auto& r : records) {
        own.insert_or_assign(r.pid, classifyOne(r));
        parent.insert_or_assign(r.pid, r.ppid);
    }

    std::unordered_map<int32_t, Classification> chosen;
    chosen.reserve(records.size() * 2);
    for (const auto& r : records) {
        const auto& mine = own.at(r.pid);
        Classification pick = mine.first;
        // Parents below 2 are not followed: pid 1 adopts orphans, so being its child says nothing
        // about who started a process.
        if (mine.second && r.ppid >= 2) {
            int32_t ancestor = r.ppid;
            // The limit ends the walk even if the parent links form a loop, which inconsistent
            // records could produce.
            for (int step = 0; step < 40; ++step) {
                const auto found = own.find(ancestor);
                if (found == own.end()) break;
                // The nearest ancestor with a definite answer wins: for `node` under a shell under
                // Claude Code, the shell is generic and passed over, and `node` becomes Claude
                // Code. A virtual machine is passed over too, as its owner isn't settled yet. If
                // the walk finds nothing, the process keeps its own answer.
                if (!found->second.second && found->second.first.item != ItemName::otherVM()) {
                    pick = found->second.first;
                    break;
                }
                const auto up = parent.find(ancestor);
                if (up == parent.end() || up->second < 2) break;
                ancestor = up->second;
            }
        }
        chosen.insert_or_assign(r.pid, std::move(pick));
    }

    // The earliest start of each possible owner. For Claude only application processes directly
    // under pid 1 count, which leaves out its helpers; for Docker any process of the group does.
    std::optional<TimePoint> claudeStart, dockerStart;
    for (const auto& r : records) {
        const auto& c = chosen.at(r.pid);
        if (c.group == WorkCategory::claude && c.item == ItemName::appClaude() && r.ppid == 1)
            claudeStart = claudeStart ? std::min(*claudeStart, r.startDate) : r.startDate;
        if (c.group == WorkCategory::docker)
            dockerStart = dockerStart ? std::min(*dockerStart, r.startDate) : r.startDate;
    }
    for (const auto& r : records) {
        if (!contains(r.path, virtualMachine)) continue;
        // The owner is the candidate that started last but not after the machine. With Claude
        // started at 100 and Docker at 200, a machine from 250 goes to Docker, one from 150 to
        // Claude, and one from 50 stays unassigned. If both started at the same moment, Claude is
        // kept.
        std::optional<std::pair<TimePoint, Classification>> best;
        if (claudeStart && *claudeStart <= r.startDate)
            best = std::make_pair(*claudeStart, Classification{WorkCategory::claude, ItemName::claudeVM()});
        if (dockerStart && *dockerStart <= r.startDate && (!best || *dockerStart > best->first))
            best = std::make_pair(*dockerStart, Classification{WorkCategory::docker, ItemName::dockerVM()});
        chosen.insert_or_assign(r.pid, best ? best->second : Classification{WorkCategory::other, ItemName::otherVM()});
    }
    return chosen;
}

} // namespace ProcessClassifier
} // namespace tolvane
