// The English catalog is complete: lupdate, run over every core and app
// source as the build runs it, into a copy of translations/tolvane_en.ts,
// finds no Vietnamese key without a finished English translation. Catches a
// text added in code but never given English, even before anyone refreshed
// the .ts, and a counted text with a form left empty. Then a few counted
// texts as English readers see them.
#include "base/Files.hpp"
#include "base/Localization.hpp"
#include "freeram/QuitConfirmation.hpp"
#include "hub/HubRecords.hpp"
#include "services/AppLanguage.hpp"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <cerrno>

namespace {

const QString sourceDir = QStringLiteral(TOLVANE_FIXTURES_DIR "/../..");

QStringList sources(const QString& folder, const QStringList& patterns) {
    QStringList files;
    QDirIterator it(sourceDir + folder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    files.sort();
    return files;
}

// Keys still in use whose English is missing or unfinished; for a counted
// text (numerus) every form must be there.
QStringList untranslated(QIODevice& ts) {
    QStringList keys;
    QXmlStreamReader xml(&ts);
    QString context, source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("name")) context = xml.readElementText();
        else if (xml.name() == QLatin1String("source")) source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation")) {
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            QString english;
            QStringList forms;
            while (!xml.atEnd() &&
                   !(xml.readNext() == QXmlStreamReader::EndElement && xml.name() == QLatin1String("translation"))) {
                if (xml.isCharacters()) english += xml.text();
                else if (xml.isStartElement() && xml.name() == QLatin1String("numerusform"))
                    forms << xml.readElementText();
            }
            const bool empty = forms.isEmpty() ? english.isEmpty() : forms.contains(QString());
            const bool gone = type == QLatin1String("vanished") || type == QLatin1String("obsolete");
            if (!gone && (type == QLatin1String("unfinished") || empty))
                keys << context + QStringLiteral(": ") + source;
        }
    }
    if (xml.hasError()) keys << QStringLiteral("(unreadable .ts: ") + xml.errorString() + QLatin1Char(')');
    return keys;
}

} // namespace

class CatalogTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void everyKeyInTheSourcesHasEnglish() {
        QTemporaryDir dir;
        const QString ts = dir.filePath("tolvane_en.ts");
        QVERIFY(QFile::copy(sourceDir + "/translations/tolvane_en.ts", ts));
        QFile::setPermissions(ts, QFile::ReadOwner | QFile::WriteOwner);

        QStringList files = sources("/src/app", {"*.cpp", "*.hpp"}) + sources("/src/core", {"*.cpp"});
        files.removeIf([](const QString& f) { return f.endsWith("/src/app/main.cpp"); });
        QVERIFY(files.size() > 50);
        QVERIFY2(QFile::exists(TOLVANE_CORE_TEXTS), TOLVANE_CORE_TEXTS " is built with the tests");
        files << QStringLiteral(TOLVANE_CORE_TEXTS);
        // As the build's translation step runs it (src/app/CMakeLists.txt).
        QFile list(dir.filePath("sources.lst"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(files.join('\n').toUtf8() + '\n');
        list.close();

        QProcess lupdate;
        lupdate.setProcessChannelMode(QProcess::MergedChannels);
        lupdate.start(QStringLiteral(TOLVANE_LUPDATE), {"-source-language", "vi_VN", "-target-language", "en",
                                                        "-locations", "none", "@" + list.fileName(), "-ts", ts});
        QVERIFY2(lupdate.waitForFinished(120000), qPrintable(lupdate.errorString()));
        const QByteArray output = lupdate.readAll();
        QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0, output.constData());

        QFile updated(ts);
        QVERIFY(updated.open(QIODevice::ReadOnly));
        const QStringList missing = untranslated(updated);
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QString::number(missing.size()) + " key(s) without English:\n" + missing.join('\n')));
    }

    // The app speaks of this system only: no app text, key or English, names
    // another system or its tools. (The core keeps a few for the agents' wire
    // texts and for job kinds an agent may name.)
    void appTextsNameNoOtherSystem() {
        QFile file(sourceDir + "/translations/tolvane_en.ts");
        QVERIFY(file.open(QIODevice::ReadOnly));
        static const QRegularExpression words(
            QStringLiteral("\\b(Mac|macOS|Xcode|Finder|Dock|Cmd|Simulator|launchd)\\b|menu.bar|thanh menu"),
            QRegularExpression::CaseInsensitiveOption);
        QStringList found;
        QXmlStreamReader xml(&file);
        QString context, source;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.name() == QLatin1String("name")) context = xml.readElementText();
            else if (xml.name() == QLatin1String("source")) source = xml.readElementText();
            else if (xml.name() == QLatin1String("translation") && context == QLatin1String("Tolvane")) {
                const QString type = xml.attributes().value(QLatin1String("type")).toString();
                const QString english = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                if (type != QLatin1String("vanished") && type != QLatin1String("obsolete") &&
                    (words.match(source).hasMatch() || words.match(english).hasMatch()))
                    found << source;
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }

    // Counted texts read as English: the form follows the number, in the app's
    // texts and the core's; a job kind shows by its label.
    void countedTextsInEnglish() {
        QVERIFY(tolvane::AppLanguage::install(*QCoreApplication::instance(), tolvane::Language::english));
        const auto processes = [](int n) {
            return QCoreApplication::translate("Tolvane", "%n tiến trình", nullptr, n);
        };
        QCOMPARE(processes(1), QStringLiteral("1 process"));
        QCOMPARE(processes(2), QStringLiteral("2 processes"));
        QCOMPARE(tolvane::QuitConfirmation::title(1, true), QStringLiteral("Stop 1 item?"));
        QCOMPARE(tolvane::QuitConfirmation::title(3, false), QStringLiteral("Quit 3 items?"));
        QCOMPARE(tolvane::translateCount("TolvaneCore", "%n tiến trình mồ côi của %1", 1, {"vite"}),
                 std::string("1 orphaned process from vite"));
        QCOMPARE(tolvane::HeavyKinds::label("npm_build"), std::string("npm build"));
        QCOMPARE(tolvane::Files::userErrorText(EACCES), std::string("permission denied"));
    }

    // The check itself: an unfinished entry is found and named.
    void anUnfinishedEntryIsNamed() {
        QByteArray text = R"(<?xml version="1.0" encoding="utf-8"?><!DOCTYPE TS><TS version="2.1" language="en">
<context><name>Tolvane</name>
<message><source>Có</source><translation>Yes</translation></message>
<message><source>Không</source><translation type="unfinished"></translation></message>
<message><source>Trống</source><translation></translation></message>
<message><source>Cũ</source><translation type="vanished">Old</translation></message>
<message numerus="yes"><source>%n mục</source><translation><numerusform>%n item</numerusform><numerusform>%n items</numerusform></translation></message>
<message numerus="yes"><source>%n phiên</source><translation><numerusform>%n session</numerusform><numerusform></numerusform></translation></message>
</context></TS>)";
        QBuffer buffer(&text);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QCOMPARE(untranslated(buffer), (QStringList{"Tolvane: Không", "Tolvane: Trống", "Tolvane: %n phiên"}));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(CatalogTest)
#include "CatalogTest.moc"
