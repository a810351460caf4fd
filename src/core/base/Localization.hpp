// The localization hook: user texts are Vietnamese keys; a host (the app) can
// install a translator, otherwise the key is the text.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tolvane {

enum class Language { vietnamese, english };

// Looks a user text up under its Vietnamese key. With no translator installed
// the key itself is returned.
std::string translate(std::string_view context, std::string_view key);

// Same, then replaces %1, %2, … (in that order of the arguments) with the texts given.
std::string translate(std::string_view context, std::string_view key, std::initializer_list<std::string> args);

// A counted user text: `key` holds %n for `count` ("%n tiến trình"), so that a
// translator can pick the form that suits the number ("1 process", "2
// processes"). Without a count translator %n becomes the number in the key.
// Then %1, %2, … are replaced as above. Extracted for the English catalog
// as numerus entries.
std::string translateCount(std::string_view context, std::string_view key, long long count,
                           std::initializer_list<std::string> args = {});

// Replaces %1…%9 in `pattern` with the arguments; unknown markers stay as they are.
std::string substituteArguments(std::string_view pattern, std::initializer_list<std::string> args);

namespace Localization {

using Translator = std::function<std::string(std::string_view context, std::string_view key)>;

// Installs (or, with an empty function, removes) the process's translator.
void setTranslator(Translator translator);

// The translator of counted texts: returns the text for `count` with %n
// already replaced by it.
using CountTranslator = std::function<std::string(std::string_view context, std::string_view key, long long count)>;
void setCountTranslator(CountTranslator translator);

// The language of this process: decided once, from the app's setting if it
// set one before the first use, else from LANGUAGE, LC_ALL, LC_MESSAGES, LANG
// (the first vi*/en* entry), else Vietnamese.
Language language();

// The app calls this with its setting before any text is formatted; tests may
// call it to switch languages.
void setLanguage(Language language);

// Pure decision used by language(): the values of LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG in that order (empty when unset).
Language languageFromEnvironment(std::string_view languageVar, std::string_view lcAll, std::string_view lcMessages,
                                 std::string_view lang);

} // namespace Localization
} // namespace tolvane
