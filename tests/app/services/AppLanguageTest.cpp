// The language decision and the embedded English translation: Vietnamese keys
// by default; once English is installed, app and core texts read in English.
// Also guards that the committed translation leaves no key without English.
// The stored choice read back from every form it may take, and the real
// relaunch of a small probe program once the old process has ended.
#include "services/AppLanguage.hpp"

#include "base/Format.hpp"
#include "services/Page.hpp"
#include "services/Settings.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvane;

class AppLanguageTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void theUsersChoiceWinsOverTheEnvironment() {
        QCOMPARE(AppLanguage::decide(Language::english), Language::english);
        QCOMPARE(AppLanguage::decide(Language::vietnamese), Language::vietnamese);
        QCOMPARE(AppLanguage::decide(std::nullopt), Localization::language());
    }

    void vietnameseKeepsTheKeys() {
        QVERIFY(AppLanguage::install(*QCoreApplication::instance(), Language::vietnamese));
        QCOMPARE(Localization::language(), Language::vietnamese);
        QCOMPARE(Pages::name(Page::overview), "Tổng quan");
        QCOMPARE(translate("TolvaneCore", "%1 phút", {"5"}), "5 phút");
    }

    void englishTranslatesAppAndCoreTexts() {
        QVERIFY(AppLanguage::install(*QCoreApplication::instance(), Language::english));
        QCOMPARE(Localization::language(), Language::english);
        QCOMPARE(Pages::name(Page::overview), "Overview");
        QCOMPARE(MenuBarStyles::name(MenuBarStyle::ringOnly), "Ring only");
        // A core key whose call lupdate cannot read directly (a third argument).
        QCOMPARE(translate("TolvaneCore", "%1 phút", {"5"}), "5 min");
        QCOMPARE(translate("TolvaneCore", "Tệp %1 vừa bị chương trình khác sửa. Không ghi gì; hãy thử lại.", {"a"}),
                 "Another program just changed a. Nothing was written; try again.");
    }

    // Tests (and any second call) switch back and forth in one process: the
    // English translation must go when Vietnamese comes back.
    void vietnameseAfterEnglishIsVietnameseAgain() {
        for (int round = 0; round < 2; ++round) {
            QVERIFY(AppLanguage::install(*QCoreApplication::instance(), Language::english));
            QCOMPARE(Pages::name(Page::overview), "Overview");
            QVERIFY(AppLanguage::install(*QCoreApplication::instance(), Language::vietnamese));
            QCOMPARE(Pages::name(Page::overview), "Tổng quan");
            QCOMPARE(translate("TolvaneCore", "%1 phút", {"5"}), "5 phút");
        }
    }

    void everyKeyOfTheTranslationHasEnglish() {
        QFile ts(QStringLiteral(TOLVANE_FIXTURES_DIR "/../../translations/tolvane_en.ts"));
        QVERIFY(ts.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(ts.readAll());
        QVERIFY(text.contains("<message>"));
        const QRegularExpression unfinished(R"(<source>([^<]*)</source>\s*<translation type="unfinished")");
        QStringList missing;
        for (auto it = unfinished.globalMatch(text); it.hasNext();) missing << it.next().captured(1);
        QVERIFY2(missing.isEmpty(), qPrintable("without English: " + missing.join(" | ")));
    }

    void currentReadsTheStoredChoice() {
        using AppLanguage::Choice;
        struct Case {
            const char* ini; // the AppleLanguages line, or none
            Choice expected;
        } cases[] = {
            {nullptr, Choice::automatic},
            {"AppleLanguages=", Choice::automatic},
            {"AppleLanguages=@Invalid()", Choice::automatic},
            {"AppleLanguages=42", Choice::vi}, // a lone text reads as a one-entry list
            {"AppleLanguages=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x7)", Choice::automatic}, // an int
            {"AppleLanguages=en-GB", Choice::en},
            {"AppleLanguages=en-GB, vi", Choice::en},
            {"AppleLanguages=en", Choice::en},
            {"AppleLanguages=fr", Choice::vi},
            {"AppleLanguages=vi-VN, en", Choice::vi},
            {"AppleLanguages=\"\", en", Choice::automatic}, // the first entry is empty
            {"[broken", Choice::automatic},
        };
        for (const Case& c : cases) {
            QTemporaryDir dir;
            const QString file = dir.filePath("Tolvane.conf");
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (c.ini) f.write(QByteArray("[General]\n") + c.ini + "\n");
            f.close();
            const Settings settings(file);
            QVERIFY2(AppLanguage::current(settings) == c.expected, c.ini ? c.ini : "none");
        }
    }

    void aChoiceWritesOrRemovesTheKey() {
        QTemporaryDir dir;
        Settings settings(dir.filePath("Tolvane.conf"));
        settings.setLanguage(AppLanguage::language(AppLanguage::Choice::en));
        QCOMPARE(QSettings(settings.fileName(), QSettings::IniFormat).value("AppleLanguages").toStringList(),
                 QStringList{"en"});
        QCOMPARE(AppLanguage::current(settings), AppLanguage::Choice::en);
        settings.setLanguage(AppLanguage::language(AppLanguage::Choice::vi));
        QCOMPARE(QSettings(settings.fileName(), QSettings::IniFormat).value("AppleLanguages").toStringList(),
                 QStringList{"vi"});
        settings.setLanguage(AppLanguage::language(AppLanguage::Choice::automatic));
        QVERIFY(!QSettings(settings.fileName(), QSettings::IniFormat).contains("AppleLanguages"));
        QCOMPARE(AppLanguage::current(settings), AppLanguage::Choice::automatic);
    }

    void labelsAndRawValues() {
        // Only "automatic" is looked up; the language names read the same in every language.
        QVERIFY(AppLanguage::install(*QCoreApplication::instance(), Language::english));
        QCOMPARE(AppLanguage::label(AppLanguage::Choice::automatic), QStringLiteral("Automatic (system)"));
        QCOMPARE(AppLanguage::label(AppLanguage::Choice::vi), QStringLiteral("Tiếng Việt"));
        QCOMPARE(AppLanguage::label(AppLanguage::Choice::en), QStringLiteral("English"));
        for (auto c : AppLanguage::allChoices) QCOMPARE(AppLanguage::fromRaw(AppLanguage::rawValue(c)), c);
        QCOMPARE(AppLanguage::fromRaw("fr"), std::nullopt);
    }

    // The test plays the old process with a `sleep` child: the probe (copied
    // to a path with spaces and quotes) must start only after it has ended.
    void relaunchStartsTheNewCopyAfterTheOldOneEnded() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("re launch \"q\" $x"));
        const QString probe = dir.filePath("re launch \"q\" $x/Relaunch 'Probe'");
        QVERIFY(QFile::copy(TOLVANE_TEST_DRIVERS "/RelaunchProbe", probe));
        QVERIFY(QFile::setPermissions(probe, QFile::ReadOwner | QFile::ExeOwner));
        const QString record = dir.filePath("pids");

        QProcess old;
        old.start("sleep", {"30"});
        QVERIFY(old.waitForStarted());
        qputenv("RELAUNCH_PROBE_FILE", record.toLocal8Bit());
        qputenv("RELAUNCH_PROBE_OLD_PID", QByteArray::number(old.processId()));
        QCOMPARE(AppLanguage::relaunch(probe, old.processId()), std::nullopt);
        QVERIFY(!QFile::exists(record));
        old.kill();
        QVERIFY(old.waitForFinished());

        const auto recorded = [&record] {
            QFile f(record);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QTRY_VERIFY_WITH_TIMEOUT(recorded().endsWith('\n'), 15000);
        const QList<QByteArray> fields = recorded().trimmed().split(' ');
        QCOMPARE(fields.size(), 2);
        QCOMPARE(fields[1], QByteArray("0")); // the old process had ended
        QVERIFY(fields[0].toLongLong() != QCoreApplication::applicationPid());
    }

    void anUnstartableRelaunchSaysWhy() {
        QTemporaryDir dir;
        const auto missing = AppLanguage::relaunch(dir.filePath("gone/tolvane"), QCoreApplication::applicationPid());
        QVERIFY(missing);
        QVERIFY2(missing->contains("gone/tolvane"), qPrintable(*missing));
        const auto noShell = AppLanguage::relaunch(TOLVANE_TEST_DRIVERS "/RelaunchProbe",
                                                   QCoreApplication::applicationPid(), dir.filePath("no-shell"));
        QVERIFY(noShell);
        QVERIFY(!noShell->isEmpty());
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(AppLanguageTest)
#include "AppLanguageTest.moc"
