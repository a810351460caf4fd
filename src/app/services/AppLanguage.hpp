// The language of the running app: decided once at start-up from the user's
// choice or the environment, then given to the core and to Qt's translator.
#pragma once

#include "base/Localization.hpp"

#include <optional>

class QCoreApplication;

namespace tolvane {

namespace AppLanguage {

// The user's choice when there is one, else the core's environment rule.
Language decide(std::optional<Language> chosen);

// Settles `language` for the process: the core's language, the English
// translator (embedded) when English, and the core's translation hook answered
// by QCoreApplication::translate. Call once, before any text is formatted.
// Returns false when the English translation could not be loaded.
bool install(QCoreApplication& app, Language language);

} // namespace AppLanguage

} // namespace tolvane
