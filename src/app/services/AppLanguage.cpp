// Settles the process's language and connects the core's texts to Qt's
// translation lookup; maps the user's choice and reopens the app.
#include "services/AppLanguage.hpp"

#include "services/Settings.hpp"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTranslator>

namespace tolvane {

namespace AppLanguage {

Language decide(std::optional<Language> chosen) { return chosen ? *chosen : Localization::language(); }

bool install(QCoreApplication& app, Language language) {
    Localization::setLanguage(language);
    // The English translation installed by an earlier call, so a later call
    // for Vietnamese takes it away again instead of leaving texts English.
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    bool loaded = true;
    if (language == Language::english) {
        // Parented to the app, so it lives as long as the lookups that use it.
        auto* translator = new QTranslator(&app);
        loaded = translator->load(QStringLiteral(":/i18n/tolvane_en.qm"));
        if (loaded) {
            QCoreApplication::installTranslator(translator);
            installed = translator;
        } else delete translator;
    }
    // The core asks from any thread; QCoreApplication::translate is thread-safe.
    Localization::setTranslator([](std::string_view context, std::string_view key) {
        const std::string c(context), k(key);
        return QCoreApplication::translate(c.c_str(), k.c_str()).toStdString();
    });
    Localization::setCountTranslator([](std::string_view context, std::string_view key, long long count) {
        const std::string c(context), k(key);
        return QCoreApplication::translate(c.c_str(), k.c_str(), nullptr, int(count)).toStdString();
    });
    return loaded;
}

QString rawValue(Choice choice) {
    switch (choice) {
    case Choice::automatic: return QStringLiteral("automatic");
    case Choice::vi: return QStringLiteral("vi");
    case Choice::en: return QStringLiteral("en");
    }
    return QStringLiteral("automatic");
}

std::optional<Choice> fromRaw(const QString& raw) {
    for (Choice c : allChoices)
        if (rawValue(c) == raw) return c;
    return std::nullopt;
}

QString label(Choice choice) {
    switch (choice) {
    case Choice::automatic: return QCoreApplication::translate("Tolvane", "Tự động (theo máy)");
    case Choice::vi: return QStringLiteral("Tiếng Việt");
    case Choice::en: return QStringLiteral("English");
    }
    return {};
}

std::optional<Language> language(Choice choice) {
    switch (choice) {
    case Choice::automatic: return std::nullopt;
    case Choice::vi: return Language::vietnamese;
    case Choice::en: return Language::english;
    }
    return std::nullopt;
}

Choice current(const Settings& settings) {
    const auto language = settings.language();
    if (!language) return Choice::automatic;
    return *language == Language::english ? Choice::en : Choice::vi;
}

std::optional<QString> relaunch(const QString& executablePath, qint64 oldPid, const QString& shell,
                                const QStringList& arguments) {
    const QFileInfo target(executablePath);
    if (!target.isFile() || !target.isExecutable())
        return executablePath + QStringLiteral(": ") +
               (target.exists() ? QCoreApplication::translate("Tolvane", "không phải tệp chạy được")
                                : QCoreApplication::translate("Tolvane", "không có tệp này"));
    // The new copy must start after this one has ended, so it can take the
    // measurement lock and this run can finish its own shutdown first. $0 is
    // the program, $1 the old pid, the rest the program's arguments; none of
    // them is ever part of the command text.
    static const QString script = QStringLiteral(
        "old=$1; shift; i=0; while kill -0 \"$old\" 2>/dev/null && [ \"$i\" -lt 100 ]; do sleep 0.1; i=$((i+1)); "
        "done; exec \"$0\" \"$@\"");
    QProcess process;
    process.setProgram(shell);
    process.setArguments(QStringList{QStringLiteral("-c"), script, executablePath, QString::number(oldPid)} +
                         arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    // Qt's own reason is English only.
    if (!process.startDetached()) return QCoreApplication::translate("Tolvane", "không chạy được %1").arg(shell);
    return std::nullopt;
}

} // namespace AppLanguage

} // namespace tolvane
