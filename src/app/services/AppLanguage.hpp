// The language of the running app: decided once at start-up from the user's
// choice or the environment, then given to the core and to Qt's translator.
// Also the user's choice itself (stored as "AppleLanguages" by Settings), and
// reopening the app so a new choice takes effect.
#pragma once

#include "base/Localization.hpp"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class QCoreApplication;

namespace tolvane {
class Settings;
}

namespace tolvane {

namespace AppLanguage {

// The user's choice when there is one, else the core's environment rule.
Language decide(std::optional<Language> chosen);

// Settles `language` for the process: the core's language, the English
// translator (embedded) when English, and the core's translation hooks (its
// counted texts too) answered by QCoreApplication::translate. Call before
// any text is formatted; a later call replaces the language (texts already
// formatted stay as they were).
// Returns false when the English translation could not be loaded.
bool install(QCoreApplication& app, Language language);

// What the user picks on the settings page.
enum class Choice { automatic, vi, en };
inline constexpr std::array<Choice, 3> allChoices = {Choice::automatic, Choice::vi, Choice::en};

// "automatic", "vi", "en"; fromRaw gives no value for anything else.
QString rawValue(Choice choice);
std::optional<Choice> fromRaw(const QString& raw);

// The picker's text: "Tự động (theo máy)" looked up; "Tiếng Việt" and
// "English" as they are in every language.
QString label(Choice choice);

// The language a choice stores through Settings::setLanguage: none for
// automatic (the key is removed), else Vietnamese or English.
std::optional<Language> language(Choice choice);

// The stored choice: a first entry starting "en" is English, any other first
// entry Vietnamese; missing, empty, another form or unreadable is automatic.
Choice current(const Settings& settings);

// Starts a new copy of `executablePath` with `arguments` once the process
// `oldPid` has ended (waiting at most about 10 s), through `shell` so it
// outlives this process. The path and the arguments reach the shell as
// arguments, never as command text. Returns the reason when nothing could be
// started; then the caller keeps running. Otherwise the caller quits through
// its ordinary path.
std::optional<QString> relaunch(const QString& executablePath, qint64 oldPid,
                                const QString& shell = QStringLiteral("/bin/sh"), const QStringList& arguments = {});

// Starts the new instance; the reason when it could not. The shell makes it
// (the new instance opens the window the old one showed) and hands it down
// to the settings page.
using Relauncher = std::function<std::optional<QString>()>;

} // namespace AppLanguage

} // namespace tolvane
