// Small judgements about one development process, over fixed name tables.
#include "processes/DevProcessClassifier.hpp"

#include "platform/DataPaths.hpp"
#include "processes/ClaudeCodeProcess.hpp"
#include "base/Text.hpp"

#include <algorithm>
#include <array>

namespace tolvane::DevProcessClassifier {

using Text::lastPathComponent;

namespace {

// Judges single process records (runtime, shell, agent, compiler) and gives them names to display.
// Most judgements reduce the executable and command line to bare words with fileName(),
// arguments() and commandName(), then look these up in fixed tables built on first use.
// nameCandidates() lists the words that may identify a program, and serverKind() tries them from
// the most specific answer to the plainest. toolchainName() strips versions and target triplets
// for isCompiler(). Nothing is kept between calls besides the tables.
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Tab and the Unicode space characters; line breaks are not blanks here.
bool isBlankCodePoint(char32_t cp) {
    return cp == 0x09 || cp == 0x20 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

const std::array<std::string_view, 5> scriptSuffixes{".js", ".cjs", ".mjs", ".ts", ".py"};

} // namespace

const NameSet& runtimes() {
    static const NameSet set{"node", "bun",  "deno", "python", "python3", "Python", "ruby",
                             "php",  "java", "uv",   "uvx",    "esbuild", "tsx"};
    return set;
}

const NameSet& shell() {
    static const NameSet set{"zsh",  "bash", "sh",     "fish",       "dash",  "login",
                             "sudo", "env",  "script", "caffeinate", "nohup", "sandbox-exec"};
    return set;
}

const NameSet& devServices() {
    static const NameSet set{"postgres",   "redis-server", "mysqld",          "mariadbd", "mongod",
                             "memcached",  "nginx",        "caddy",           "httpd",    "adb",
                             "ollama",     "minio",        "rabbitmq-server", "beam.smp", "valkey-server",
                             "clickhouse", "meilisearch",  "typesense-server"};
    return set;
}

const NameSet& launchers() {
    // These names tell how a program was started rather than what it is. specificKindOf() passes
    // over them, and serverKind() falls back on them later.
    static const NameSet set{"npm", "pnpm", "yarn", "npx", "bun", "corepack", "node", "uv", "uvx"};
    return set;
}

const std::unordered_map<std::string_view, std::string_view>& knownKinds() {
    // Keys are compared with whole candidates. nameCandidates() yields just the first folder after
    // node_modules/, so a scoped package is listed by its scope alone ("@angular"); a key with a
    // slash would not match it.
    static const std::unordered_map<std::string_view, std::string_view> map{
        {"next", "Next.js"},
        {"next-server", "Next.js"},
        {"vite", "Vite"},
        {"nuxt", "Nuxt"},
        {"nuxi", "Nuxt"},
        {"astro", "Astro"},
        {"webpack", "webpack"},
        {"webpack-dev-server", "webpack"},
        {"react-scripts", "Create React App"},
        {"@sveltejs", "SvelteKit"},
        {"remix", "Remix"},
        {"@remix-run", "Remix"},
        {"expo", "Expo"},
        {"@expo", "Expo"},
        {"react-native", "Metro"},
        {"metro", "Metro"},
        {"storybook", "Storybook"},
        {"@storybook", "Storybook"},
        {"nodemon", "nodemon"},
        {"ts-node", "ts-node"},
        {"tsx", "tsx"},
        {"http-server", "http-server"},
        {"serve", "serve"},
        {"json-server", "json-server"},
        {"wrangler", "Wrangler"},
        {"firebase-tools", "Firebase"},
        {"vercel", "Vercel"},
        {"parcel", "Parcel"},
        {"@angular", "Angular"},
        {"gatsby", "Gatsby"},
        {"@11ty", "Eleventy"},
        {"@docusaurus", "Docusaurus"},
        {"turbo", "Turborepo"},
        {"esbuild", "esbuild"},
        {"@playwright", "Playwright"},
        {"playwright", "Playwright"},
        {"puppeteer", "Puppeteer"},
        {"@modelcontextprotocol", "MCP server"},
        {"uvicorn", "Uvicorn"},
        {"gunicorn", "Gunicorn"},
        {"flask", "Flask"},
        {"django", "Django"},
        {"streamlit", "Streamlit"},
        {"gradio", "Gradio"},
        {"jupyter", "Jupyter"},
        {"jupyter-lab", "Jupyter"},
        {"jupyter-notebook", "Jupyter"},
        {"fastapi", "FastAPI"},
        {"mkdocs", "MkDocs"},
        {"http.server", "Python http.server"},
        {"npm", "npm"},
        {"pnpm", "pnpm"},
        {"yarn", "yarn"},
        {"npx", "npx"},
    };
    return map;
}

bool isHorizontalBlank(std::string_view text) {
    // decodeUTF8 moves `i` past the code point it reads, which is what ends the loop. Empty text
    // counts as blank.
    size_t i = 0;
    while (i < text.size())
        if (!isBlankCodePoint(Text::decodeUTF8(text, i))) return false;
    return true;
}

std::string_view trimHorizontal(std::string_view text) {
    size_t first = 0;
    while (first < text.size()) {
        // Decodes with a copy, so that `first` still stands at the start of the first non-blank
        // code point when the loop stops.
        size_t next = first;
        if (!isBlankCodePoint(Text::decodeUTF8(text, next))) break;
        first = next;
    }
    text.remove_prefix(first);
    // Walk forward remembering where the last non-blank code point ended.
    size_t end = 0, i = 0;
    // For "a b " the end moves to 1, then to 3, and the last space leaves it there; blanks in the
    // middle survive.
    while (i < text.size())
        if (!isBlankCodePoint(Text::decodeUTF8(text, i))) end = i;
    return text.substr(0, end);
}

std::string fileName(const ProcessRecord& record) {
    return record.path.empty() ? record.name : lastPathComponent(record.path);
}

std::vector<std::string> arguments(const ProcessRecord& record) {
    std::vector<std::string> words;
    words.reserve(record.arguments.size());
    for (const auto& word : record.arguments)
        if (!word.empty() && !isHorizontalBlank(word)) words.push_back(word);
    // A process can overwrite its command line with a title, which then arrives as one word: "npm
    // run dev" becomes three words. A first word starting with a slash stays whole, since a path
    // may contain spaces.
    if (!words.empty() && contains(words.front(), " ") && !words.front().starts_with("/")) {
        std::vector<std::string> split;
        for (auto piece : Text::split(words.front(), ' '))
            if (!piece.empty()) split.emplace_back(piece);
        split.insert(split.end(), std::make_move_iterator(words.begin() + 1), std::make_move_iterator(words.end()));
        words = std::move(split);
    }
    return words;
}

// The script suffix goes before "-cli", so "/x/bin/gemini-cli.js" becomes "gemini-cli" and then
// "gemini". The result can be empty, as for a word that is just ".js".
std::string commandName(std::string_view word) {
    std::string name = lastPathComponent(word);
    for (auto suffix : scriptSuffixes)
        if (name.ends_with(suffix)) name.resize(name.size() - suffix.size());
    if (name.ends_with("-cli")) name.resize(name.size() - 4);
    return name;
}

bool isTestBrowser(const ProcessRecord& record) {
    return contains(record.path, "/ms-playwright/") || contains(record.path, "/puppeteer/") ||
           record.name.starts_with("Google Chrome for Testing") || record.name.starts_with("chrome-headless-shell");
}

bool isRuntime(const ProcessRecord& record) {
    return runtimes().contains(fileName(record)) || runtimes().contains(record.name) || isTestBrowser(record);
}

bool isShell(const ProcessRecord& record) {
    // By convention a login shell is started with a dash before its name, as in "-zsh".
    return shell().contains(fileName(record)) || shell().contains(record.name) || record.name.starts_with("-");
}

// Looks only at the executable and the first two words, so an agent's name later in the command
// line, in a prompt or a file name, does not count. "node /x/@openai/codex/bin/codex.js" gives the
// names node, node and codex, and the last one matches the first rule.
std::optional<std::string> agentName(const ProcessRecord& record) {
    if (ClaudeCodeProcess::matches(record)) return "Claude Code";
    const auto words = arguments(record);
    std::vector<std::string> names{fileName(record)};
    std::string head;
    for (size_t i = 0; i < words.size() && i < 2; ++i) {
        names.push_back(commandName(words[i]));
        if (i > 0) head += ' ';
        head += words[i];
    }
    const auto has = [&](std::string_view name) {
        for (const auto& n : names)
            if (n == name) return true;
        return false;
    };
    struct Rule {
        std::string_view name, headPart, agent;
    };
    // Tried in order, and the first match wins. An empty headPart means the rule goes by name
    // alone; without the check for it below, an empty text would be found in every command line.
    static constexpr std::array<Rule, 7> rules{{
        {"codex", "@openai/codex", "Codex CLI"},
        {"gemini", "@google/gemini-cli", "Gemini CLI"},
        {"agy", "antigravity-cli", "Antigravity CLI"},
        {"copilot", "@github/copilot", "Copilot CLI"},
        {"cursor-agent", "", "Cursor CLI"},
        {"opencode", "opencode-ai", "OpenCode"},
        {"aider", "", "Aider"},
    }};
    for (const auto& rule : rules)
        if (has(rule.name) || (!rule.headPart.empty() && contains(head, rule.headPart))) return std::string(rule.agent);
    return std::nullopt;
}

// The order of the candidates matters, because the first one with a known kind decides. "node
// /app/node_modules/@angular/cli/bin/ng.js serve" yields node, @angular, ng, serve, and so Angular
// is found before "serve".
std::vector<std::string> nameCandidates(const ProcessRecord& record) {
    auto words = arguments(record);
    // With no arguments the executable's path stands in as the only word.
    if (words.empty()) words.push_back(record.path);
    std::vector<std::string> result;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "-m" && i + 1 < words.size()) result.push_back(words[i + 1]);
        if (word.starts_with("next-server")) result.emplace_back("next-server");
        // The last node_modules/ names the package that really runs, also when packages are nested
        // inside others. 13 is the length of "node_modules/".
        if (const size_t at = word.rfind("node_modules/"); at != std::string::npos) {
            for (auto segment : Text::split(std::string_view(word).substr(at + 13), '/'))
                if (!segment.empty()) {
                    result.emplace_back(segment);
                    break;
                }
        }
        // Comes after the package check, so an option such as
        // "--require=/x/node_modules/ts-node/register" still contributes "ts-node".
        if (word.starts_with("-")) continue;
        result.push_back(commandName(word));
        // Compares the full file name, because commandName() has dropped the ".py".
        if (lastPathComponent(word) == "manage.py") result.emplace_back("django");
    }
    // Added last, so that a known name in the command line takes precedence.
    if (isTestBrowser(record)) result.emplace_back(contains(record.path, "/puppeteer/") ? "puppeteer" : "playwright");
    return result;
}

namespace {
std::optional<std::string> specificKindOf(const std::vector<std::string>& candidates) {
    for (const auto& candidate : candidates) {
        if (candidate.ends_with("-mcp") || candidate.starts_with("mcp-server") || candidate.ends_with("-mcp-server"))
            return "MCP server";
        // The launchers npm, pnpm, yarn and npx have display names in the table too; they are held
        // back so that a later candidate or a child process can give a better answer.
        if (auto it = knownKinds().find(candidate); it != knownKinds().end() && !launchers().contains(candidate))
            return std::string(it->second);
    }
    return std::nullopt;
}
} // namespace

std::optional<std::string> specificKind(const ProcessRecord& record) { return specificKindOf(nameCandidates(record)); }

// For "npm run dev" the root has no specific kind. If its tree holds a vite process the answer is
// "Vite"; otherwise the launcher step gives "npm".
std::string serverKind(const ProcessRecord& root, std::span<const ProcessRecord* const> tree) {
    const auto candidates = nameCandidates(root);
    if (auto kind = specificKindOf(candidates)) return *kind;
    for (const ProcessRecord* record : tree)
        if (auto kind = specificKind(*record)) return *kind;
    for (const auto& candidate : candidates) {
        // "node" is passed over so that a plain "node server.js" reaches the executable names
        // below and shows as "Node".
        if (candidate == "node" || !launchers().contains(candidate)) continue;
        if (auto it = knownKinds().find(candidate); it != knownKinds().end()) return std::string(it->second);
        // A launcher without an entry in the table, such as uv or corepack, is shown under its own
        // name.
        return candidate;
    }
    const std::string file = fileName(root);
    if (file == "node") return "Node";
    if (file == "python" || file == "python3" || file == "Python") return "Python";
    if (file == "bun") return "Bun";
    if (file == "deno") return "Deno";
    if (file == "ruby") return "Ruby";
    if (file == "php") return "PHP";
    if (file == "java") return "Java";
    return file;
}

std::string serverKind(const ProcessRecord& root, const std::vector<ProcessRecord>& tree) {
    // Pointers spare a copy of each record; they point into `tree` and are used only during this
    // call.
    std::vector<const ProcessRecord*> pointers;
    pointers.reserve(tree.size());
    for (const auto& record : tree) pointers.push_back(&record);
    return serverKind(root, pointers);
}

namespace {

// Compilers, assemblers and linkers by their tool names.
const NameSet& toolchainTools() {
    static const NameSet set{// GCC: drivers, compiler passes, the LTO and link steps.
                             "gcc", "g++", "c++", "cc", "cpp", "gfortran", "cc1", "cc1plus", "cc1obj", "cc1objplus",
                             "f951", "lto1", "lto-wrapper", "collect2",
                             // Assemblers and linkers.
                             "as", "ld", "ld.bfd", "ld.gold", "gold", "ld.lld", "lld", "ld64", "ld64.lld", "ld.mold",
                             "mold",
                             // Other compilers.
                             "clang", "clang++", "clang-cl", "rustc", "swiftc", "swift-frontend", "javac", "kotlinc"};
    return set;
}

// Tool names that other programs use too: judged only by the executable.
const NameSet& sharedToolNames() {
    static const NameSet set{"as", "ld", "cc", "c++", "cpp", "gold", "lld"};
    return set;
}

// The first part of a target triplet.
bool isArchitecture(std::string_view part) {
    static constexpr std::array<std::string_view, 18> exact{
        "x86_64", "amd64", "i386",  "i486", "i586", "i686", "aarch64", "aarch64_be", "arm64",
        "s390x",  "ia64",  "alpha", "hppa", "m68k", "sh4",  "avr",     "xtensa",     "loongarch64"};
    // Matched as prefixes, to cover variants such as "armv7l", "riscv64" or "powerpc64le".
    // "aarch64" does not start with "arm", so it is in the exact list.
    static constexpr std::array<std::string_view, 8> families{"arm", "riscv", "mips", "powerpc",
                                                              "ppc", "sparc", "wasm", "nvptx"};
    for (auto name : exact)
        if (part == name) return true;
    for (auto family : families)
        if (part.starts_with(family)) return true;
    return false;
}

// "-12", "-15.0.7": a version after the last dash.
std::string_view withoutVersion(std::string_view name) {
    // "gcc-12" becomes "gcc", while "lto-wrapper" stays whole because no digit follows its dash.
    const size_t dash = name.rfind('-');
    // The second test also keeps front() below from reading an empty version.
    if (dash == std::string_view::npos || dash + 1 == name.size()) return name;
    const std::string_view version = name.substr(dash + 1);
    if (version.front() < '0' || version.front() > '9') return name;
    for (const char c : version)
        if (!(c == '.' || (c >= '0' && c <= '9'))) return name;
    return name.substr(0, dash);
}

// A folder of the Go tool's work: "/tmp/go-build123456789/b001/…".
bool inGoBuildFolder(std::string_view word) {
    for (size_t at = word.find("go-build"); at != std::string_view::npos; at = word.find("go-build", at + 1)) {
        // The name must begin a path component and be followed by a digit: "/tmp/go-build42/b001"
        // counts, "/src/go-builder/x" and "my-go-build42" do not. The search goes on, since a
        // later component may still fit.
        if (at != 0 && word[at - 1] != '/') continue;
        const size_t digits = at + 8;
        if (digits < word.size() && word[digits] >= '0' && word[digits] <= '9') return true;
    }
    return false;
}

} // namespace

std::string toolchainName(std::string_view file) {
    const std::string_view bare = withoutVersion(file);
    // The whole name is tried first, so tools with a dash of their own, such as "clang-cl", are
    // not taken apart.
    if (toolchainTools().contains(bare)) return std::string(bare);
    // Each tail after a dash may be the tool, the head a triplet (two to four parts).
    for (size_t dash = bare.find('-'); dash != std::string_view::npos; dash = bare.find('-', dash + 1)) {
        const std::string_view tool = bare.substr(dash + 1);
        if (!toolchainTools().contains(tool)) continue;
        const std::string_view triplet = bare.substr(0, dash);
        const size_t parts = size_t(std::count(triplet.begin(), triplet.end(), '-')) + 1;
        if (parts >= 2 && parts <= 4 && isArchitecture(triplet.substr(0, triplet.find('-')))) return std::string(tool);
    }
    // An unrecognized name comes back as given, version included.
    return std::string(file);
}

bool isCompiler(const ProcessRecord& record) {
    const bool byPath = !record.path.empty();
    const std::string tool = toolchainName(fileName(record));
    // A record without a path is known by its process name alone, which is enough for "cc1plus"
    // but not for "ld" or "as".
    if (toolchainTools().contains(tool)) return byPath || !sharedToolNames().contains(tool);
    // The Go tool's compiler and linker have names too general to go by, so an argument must also
    // point into a go-build work folder.
    if (tool == "compile" || tool == "link") {
        for (const auto& word : record.arguments)
            if (inGoBuildFolder(word)) return true;
    }
    return false;
}

bool isCompilerDaemon(const ProcessRecord& record) {
    // The daemon's executable is java itself, so only the arguments can tell it from other Java
    // programs.
    if (fileName(record) != "java" && record.name != "java") return false;
    for (const auto& word : record.arguments)
        if (contains(word, "KotlinCompileDaemon") || contains(word, "org.jetbrains.kotlin.daemon")) return true;
    return false;
}

std::string commandSummary(const ProcessRecord& record) {
    auto words = arguments(record);
    if (words.empty()) return fileName(record);
    // A runtime gives way to the script it runs: "node /srv/app/server.js --port 3000" becomes
    // "server". "python3 -m http.server 8000" keeps all its words, as the module alone would not
    // show how it was started. With another option right after the runtime, only the runtime's
    // name is left.
    if (words.size() >= 2 && runtimes().contains(commandName(words[0]))) {
        if (words[1] == "-m" && words.size() > 2) {
            words[0] = commandName(words[0]);
        } else if (!words[1].starts_with("-")) {
            words.erase(words.begin());
        }
    }
    std::vector<std::string> parts{commandName(words[0])};
    for (size_t i = 1; i < words.size() && parts.size() < 4; ++i) {
        const std::string& word = words[i];
        // Stops at the first option, so neither options nor anything after them reach the summary;
        // "-m" is let through for the module form above.
        if (word.starts_with("-") && word != "-m") break;
        parts.push_back(word.starts_with("/") ? commandName(word) : word);
    }
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) joined += ' ';
        joined += parts[i];
    }
    const std::string_view trimmed = trimHorizontal(joined);
    // The name can come out empty, for instance when the first word is just a script suffix.
    if (trimmed.empty()) return fileName(record);
    // 59 characters plus the ellipsis make 60, so a text of exactly 60 is kept whole.
    if (Text::characterCount(trimmed) > 60) return Text::prefixCharacters(trimmed, 59) + "\u2026";
    return std::string(trimmed);
}

std::optional<std::string> projectName(const std::optional<std::string>& directory, const ProcessRecord& root,
                                       std::string_view home) {
    // Makes "/home/u/" and "/home/u" compare equal, and leaves the root folder as "/".
    const auto stripped = [](std::string_view path) {
        while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
        return path;
    };
    // The root and the home folder say nothing about a project, so for them the arguments are
    // asked instead. An empty `home` turns off the home check.
    if (directory && stripped(*directory) != "/" && (home.empty() || stripped(*directory) != stripped(home))) {
        auto name = lastPathComponent(*directory);
        if (!name.empty()) return name;
    }
    for (const auto& word : root.arguments) {
        // The first node_modules is the outermost, directly inside the project:
        // "/home/u/shop/node_modules/vite/bin/vite.js" gives "shop". nameCandidates() takes the
        // last one because it wants the package.
        const size_t at = word.find("/node_modules/");
        if (at == std::string::npos) continue;
        auto name = lastPathComponent(std::string_view(word).substr(0, at));
        if (!name.empty()) return name;
    }
    return std::nullopt;
}

std::optional<std::string> projectName(const std::optional<std::string>& directory, const ProcessRecord& root) {
    return projectName(directory, root, platform::DataPaths::home());
}

} // namespace tolvane::DevProcessClassifier
