// The localization hook and the process's language.
#include "base/Localization.hpp"

#include "base/Text.hpp"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace tolvane {

namespace {

// Guards both installed translators. As function-local statics, the mutex and the translators are
// built on first use, so they also work when called during another file's static initialization.
std::mutex& translatorMutex() {
    static std::mutex m;
    return m;
}

Localization::Translator& installedTranslator() {
    static Localization::Translator t;
    return t;
}

Localization::CountTranslator& installedCountTranslator() {
    static Localization::CountTranslator t;
    return t;
}

// Guards decidedLanguage, which stays empty until language() or setLanguage() first fills it.
std::mutex languageMutex;
std::optional<Language> decidedLanguage;

std::optional<Language> fromEntry(std::string_view entry) {
    entry = Text::trim(entry);
    if (entry.size() >= 2) {
        const std::string head = Text::toLower(entry.substr(0, 2));
        // The two letters must be the whole language code: "vi_VN.UTF-8" and "en" match, "eng"
        // does not. The size test comes first so that entry[2] is read only when it exists.
        const bool whole =
            entry.size() == 2 || entry[2] == '_' || entry[2] == '-' || entry[2] == '.' || entry[2] == '@';
        if (whole && head == "vi") return Language::vietnamese;
        if (whole && head == "en") return Language::english;
    }
    return std::nullopt;
}

} // namespace

std::string translate(std::string_view context, std::string_view key) {
    // The translator is copied under the lock and called outside it, so it may itself call
    // translate() or setTranslator() without deadlocking on the non-recursive mutex.
    Localization::Translator copy;
    {
        std::lock_guard lock(translatorMutex());
        copy = installedTranslator();
    }
    if (copy) return copy(context, key);
    return std::string(key);
}

// One pass over the pattern: inserted arguments are not scanned again, so an argument that
// contains "%2" appears as it is.
std::string substituteArguments(std::string_view pattern, std::initializer_list<std::string> args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    const auto* begin = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A marker is a single digit, so "%12" is argument 1 followed by the character '2'.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const size_t index = size_t(pattern[i + 1] - '1');
            if (index < args.size()) {
                out += begin[index];
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

std::string translate(std::string_view context, std::string_view key, std::initializer_list<std::string> args) {
    // The lookup comes first because the catalog key still holds its markers.
    return substituteArguments(translate(context, key), args);
}

std::string translateCount(std::string_view context, std::string_view key, long long count,
                           std::initializer_list<std::string> args) {
    Localization::CountTranslator copy;
    {
        std::lock_guard lock(translatorMutex());
        copy = installedCountTranslator();
    }
    std::string text;
    if (copy) text = copy(context, key, count);
    else {
        const std::string number = std::to_string(count);
        text = std::string(key);
        // The search resumes behind the inserted number, so every %n is replaced once and the loop
        // ends.
        for (size_t at = text.find("%n"); at != std::string::npos; at = text.find("%n", at + number.size()))
            text.replace(at, 2, number);
    }
    return substituteArguments(text, args);
}

namespace Localization {

void setTranslator(Translator translator) {
    std::lock_guard lock(translatorMutex());
    installedTranslator() = std::move(translator);
}

void setCountTranslator(CountTranslator translator) {
    // Independent of setTranslator(): installing one kind leaves the other as it was.
    std::lock_guard lock(translatorMutex());
    installedCountTranslator() = std::move(translator);
}

Language languageFromEnvironment(std::string_view languageVar, std::string_view lcAll, std::string_view lcMessages,
                                 std::string_view lang) {
    // LANGUAGE is a colon-separated priority list; the others name one locale.
    for (auto entry : Text::split(languageVar, ':'))
        if (auto l = fromEntry(entry)) return *l;
    // An unrecognized locale falls through in the same way: LC_ALL "C" with LANG "en_US.UTF-8"
    // gives English.
    for (auto v : {lcAll, lcMessages, lang})
        if (auto l = fromEntry(v)) return *l;
    return Language::vietnamese;
}

Language language() {
    // Held through the whole decision, so threads asking at the same time get one answer and the
    // environment is read at most once.
    std::lock_guard lock(languageMutex);
    if (!decidedLanguage) {
        const auto env = [](const char* name) {
            const char* v = std::getenv(name);
            // An unset variable gives a null pointer, from which a string_view must not be built.
            return std::string_view(v ? v : "");
        };
        decidedLanguage = languageFromEnvironment(env("LANGUAGE"), env("LC_ALL"), env("LC_MESSAGES"), env("LANG"));
    }
    return *decidedLanguage;
}

void setLanguage(Language l) {
    std::lock_guard lock(languageMutex);
    // Also replaces a language already decided; texts formatted earlier keep theirs.
    decidedLanguage = l;
}

} // namespace Localization
} // namespace tolvane
