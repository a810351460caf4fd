// The language decision and the embedded English translation: Vietnamese keys
// by default; once English is installed, app and core texts read in English.
// Also guards that the committed translation leaves no key without English.
#include "services/AppLanguage.hpp"

#include "base/Format.hpp"
#include "monitor/Page.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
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
};

QTEST_GUILESS_MAIN(AppLanguageTest)
#include "AppLanguageTest.moc"
