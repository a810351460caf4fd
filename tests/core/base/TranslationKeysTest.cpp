// Every user text of the core must reach the translation file. The extraction
// tool only sees texts written as string literals inside translate(...), so a
// key passed through a variable is silently left untranslated.
#include "TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// "file:line" of every translate("TolvaneCore", …) or translateCount("TolvaneCore", …)
// whose key is not a literal.
std::vector<std::string> nonLiteralKeys(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::vector<std::string> found;
    for (const std::string call : {"translate(", "translateCount("})
        for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
            size_t i = at + call.size();
            while (i < text.size() && isSpace(text[i])) ++i;
            if (text.compare(i, 13, "\"TolvaneCore\"") != 0) continue;
            i += 13;
            while (i < text.size() && isSpace(text[i])) ++i;
            if (i >= text.size() || text[i] != ',') continue;
            ++i;
            while (i < text.size() && isSpace(text[i])) ++i;
            if (i < text.size() && text[i] == '"') continue;
            const auto line = std::count(text.begin(), text.begin() + long(at), '\n') + 1;
            found.push_back(file.filename().string() + ":" + std::to_string(line));
        }
    return found;
}

} // namespace

TEST(TranslationKeys, EveryCoreTextIsALiteralKey) {
    const fs::path core = fs::path(tolvane::test::fixture("")) / ".." / ".." / "src" / "core";
    ASSERT_TRUE(fs::is_directory(core)) << core;
    std::vector<std::string> offenders;
    for (const auto& entry : fs::recursive_directory_iterator(core)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp")) continue;
        for (auto& where : nonLiteralKeys(entry.path())) offenders.push_back(std::move(where));
    }
    EXPECT_TRUE(offenders.empty()) << "translate() with a key that is not a string literal: "
                                   << ::testing::PrintToString(offenders);
}
