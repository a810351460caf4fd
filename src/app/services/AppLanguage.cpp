// Settles the process's language and connects the core's texts to Qt's
// translation lookup.
#include "services/AppLanguage.hpp"

#include <QCoreApplication>
#include <QTranslator>

namespace tolvane {

namespace AppLanguage {

Language decide(std::optional<Language> chosen) { return chosen ? *chosen : Localization::language(); }

bool install(QCoreApplication& app, Language language) {
    Localization::setLanguage(language);
    bool loaded = true;
    if (language == Language::english) {
        // Parented to the app, so it lives as long as the lookups that use it.
        auto* translator = new QTranslator(&app);
        loaded = translator->load(QStringLiteral(":/i18n/tolvane_en.qm"));
        if (loaded) QCoreApplication::installTranslator(translator);
        else delete translator;
    }
    // The core asks from any thread; QCoreApplication::translate is thread-safe.
    Localization::setTranslator([](std::string_view context, std::string_view key) {
        const std::string c(context), k(key);
        return QCoreApplication::translate(c.c_str(), k.c_str()).toStdString();
    });
    return loaded;
}

} // namespace AppLanguage

} // namespace tolvane
