// Titles and bodies of recorded incidents, Vietnamese keys without a
// translator, times in a fixed time zone.
#include "base/Localization.hpp"
#include "monitor/IncidentTexts.hpp"

#include <QtTest>

#include <ctime>

// Lets an Incident be stored in a QVariant, which addColumn and QFETCH need. It has to stand at
// global scope and before the first such use.
Q_DECLARE_METATYPE(tolvane::Incident)

using namespace tolvane;

// Compares whole titles and bodies, so a change in wording, rounding or sentence order shows up.
// Incidents from make() share one start time and differ in the fields that choose the text. Tests
// that switch the language or the time zone put it back, since both hold for the whole process.
class IncidentTextsTest : public QObject {
    Q_OBJECT

    // 2026-03-01 14:05:59.9 UTC: the minute is not rounded up.
    static constexpr TimePoint start = 1772373959.9;

    // The defaults describe an incident without swap traffic, without a suspect and with the
    // reboot unknown. An absent duration and an absent reboot flag are kept apart from 0 and
    // false.
    static Incident make(Incident::Kind kind, std::optional<double> duration, double peak = 0, std::string suspect = {},
                         std::optional<bool> rebooted = std::nullopt) {
        Incident i;
        i.kind = kind;
        i.start = start;
        i.duration = duration;
        i.peakSwapMBPerMin = peak;
        i.suspect = std::move(suspect);
        i.rebooted = rebooted;
        return i;
    }

  private Q_SLOTS:
    void initTestCase() {
        qputenv("TZ", "UTC");
        ::tzset();
        Localization::setLanguage(Language::vietnamese);
    }

    void texts_data() {
        QTest::addColumn<Incident>("incident");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        using K = Incident::Kind;
        // 90 s is cut to 1 minute, and 12000 MB / 1024 = 11.72 is shown as 11,7 GB. The title
        // depends on the length as well as the swap rate: the next row has the same rate but 59 s,
        // and gets the milder one.
        QTest::newRow("frozen gap") << make(K::gap, 90, 12000) << "Theo dõi bị gián đoạn lâu khi swap rất nặng"
                                    << "Lúc 14:05, app không lấy được số đo trong 1 phút khi máy đang căng. Swap lúc "
                                       "đó khoảng 11,7 GB mỗi phút.";
        QTest::newRow("short gap under heavy swap is not frozen")
            << make(K::gap, 59, 12000) << "Theo dõi bị gián đoạn khi máy căng"
            << "Lúc 14:05, app không lấy được số đo trong 59 giây khi máy đang căng. Swap lúc đó khoảng 11,7 GB mỗi "
               "phút.";
        // The swap sentence begins at 100 MB per minute. 99.9 leaves it out, while 100 in the next
        // row includes it and prints 100 / 1024 as 0,1 GB.
        QTest::newRow("gap just below the swap sentence")
            << make(K::gap, 45, 99.9) << "Theo dõi bị gián đoạn khi máy căng"
            << "Lúc 14:05, app không lấy được số đo trong 45 giây khi máy đang căng.";
        QTest::newRow("stall at the swap sentence, with a suspect")
            << make(K::uiStall, 12, 100, "Docker (3)") << "Tolvane phản hồi chậm khi máy căng"
            << "Lúc 14:05, Tolvane trả lời chậm 12 giây khi máy đang chịu tải; chưa xác định nguyên nhân. Swap lúc đó "
               "khoảng 0,1 GB mỗi phút. Có thể liên quan: Docker (3).";
        // With the reboot unknown, the body says just that the app did not exit normally. The 600
        // s duration does not appear in the text.
        QTest::newRow("ended, rebooted absent")
            << make(K::endedWhileStrained, 600) << "Lần trước app kết thúc bất thường khi máy căng"
            << "Lần chạy trước của app kết thúc lúc 14:05 khi máy đang căng, không thoát bình thường.";
        QTest::newRow("ended, rebooted")
            << make(K::endedWhileStrained, std::nullopt, 0, "", true)
            << "Lần trước app kết thúc bất thường khi máy căng"
            << "Lần chạy trước của app kết thúc lúc 14:05 khi máy đang căng; sau đó máy đã khởi động lại.";
        // An absent duration is printed as 0 seconds; the sentence is not shortened.
        QTest::newRow("sleep without a duration") << make(K::sleep, std::nullopt) << "Máy ngủ"
                                                  << "Máy ngủ lúc 14:05, 0 giây.";
        // 90000 s = 86400 + 3600, hence 1 day 1 hour.
        QTest::newRow("long sleep with a suspect") << make(K::sleep, 90000, 0, "Xcode") << "Máy ngủ"
                                                   << "Máy ngủ lúc 14:05, 1 ngày 1 giờ. Có thể liên quan: Xcode.";
        // A group is stored by its key with its growth, and shown through the
        // byte formatter; an older English build's name reads back as the key.
        QTest::newRow("group suspect") << make(K::sleep, 5, 0, "Hệ thống +18984 MB") << "Máy ngủ"
                                       << "Máy ngủ lúc 14:05, 5 giây. Có thể liên quan: Hệ thống +18,5 GB.";
        // 18984 MB / 1024 = 18.54, shown as 18,5 GB. The expected body equals that of the row
        // above, so the stored name alone differs.
        QTest::newRow("group suspect of an English build")
            << make(K::sleep, 5, 0, "System +18984 MB") << "Máy ngủ"
            << "Máy ngủ lúc 14:05, 5 giây. Có thể liên quan: Hệ thống +18,5 GB.";
    }

    void texts() {
        QFETCH(Incident, incident);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QCOMPARE(IncidentTexts::title(incident), title);
        QCOMPARE(IncidentTexts::describe(incident), body);
    }

    // No translator is installed, so the sentence stays Vietnamese and the decimal sign alone
    // shows the switch to English.
    void numbersFollowTheLanguage() {
        Localization::setLanguage(Language::english);
        const auto body = IncidentTexts::describe(make(Incident::Kind::gap, 90, 12000));
        // Restored before the check, because a failed QVERIFY2 returns at once and would leave
        // English set for the tests that follow.
        Localization::setLanguage(Language::vietnamese);
        QVERIFY2(body.endsWith(" 11.7 GB mỗi phút."), qPrintable(body));
    }

    // 14:05 UTC is 21:05 at UTC+7. TZ is set back, with a second tzset(), before the comparison,
    // so a failure cannot leak the zone into later tests.
    void localTimeZone() {
        qputenv("TZ", "Asia/Ho_Chi_Minh");
        ::tzset();
        const auto body = IncidentTexts::describe(make(Incident::Kind::sleep, 5));
        qputenv("TZ", "UTC");
        ::tzset();
        QCOMPARE(body, QString("Máy ngủ lúc 21:05, 5 giây."));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(IncidentTextsTest)
#include "IncidentTextsTest.moc"
