// The English catalog is complete: lupdate, run over every core and app
// source as the build runs it, into a copy of translations/tolvane_en.ts,
// finds no Vietnamese key without a finished English translation. Catches a
// text added in code but never given English, even before anyone refreshed
// the .ts.
#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

const QString sourceDir = QStringLiteral(TOLVANE_FIXTURES_DIR "/../..");

QStringList sources(const QString& folder, const QStringList& patterns) {
    QStringList files;
    QDirIterator it(sourceDir + folder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    files.sort();
    return files;
}

// Keys still in use whose English is missing or unfinished.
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
            const QString english = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            const bool gone = type == QLatin1String("vanished") || type == QLatin1String("obsolete");
            if (!gone && (type == QLatin1String("unfinished") || english.isEmpty()))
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

    // The check itself: an unfinished entry is found and named.
    void anUnfinishedEntryIsNamed() {
        QByteArray text = R"(<?xml version="1.0" encoding="utf-8"?><!DOCTYPE TS><TS version="2.1" language="en">
<context><name>Tolvane</name>
<message><source>Có</source><translation>Yes</translation></message>
<message><source>Không</source><translation type="unfinished"></translation></message>
<message><source>Trống</source><translation></translation></message>
<message><source>Cũ</source><translation type="vanished">Old</translation></message>
</context></TS>)";
        QBuffer buffer(&text);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QCOMPARE(untranslated(buffer), (QStringList{"Tolvane: Không", "Tolvane: Trống"}));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(CatalogTest)
#include "CatalogTest.moc"
