// The explanation of the current levels (which sentences, in which order), the
// activity status of an item, in Vietnamese without a translator, and the time
// activity is judged at.
#include "base/Localization.hpp"
#include "monitor/DerivedReadings.hpp"
#include "ByteSizes.hpp"

#include <QtTest>

#include <ctime>

using namespace tolvane;
using namespace tolvane::DerivedReadings;

namespace {

using test::GiB;
using test::MiB;
constexpr TimePoint now = 1772373959;     // 2026-03-01 14:05:59 UTC
constexpr TimePoint wallClock = now + 40; // runs ahead of the latest reading
const QString fallback = "Các chỉ số đang theo dõi chưa vượt ngưỡng cảnh báo đã đặt.";
const QString wiredSentence = "RAM wired của hệ thống tăng 900 MB trong 30 phút, chưa xác định nguyên nhân. Nếu máy "
                              "chậm và mức này tiếp tục tăng, hãy lưu việc và cân nhắc khởi động lại.";

// The raw values look alarming on purpose: 3 GiB of swap in use, a load of 9.1 on 8 cores, 5 GiB
// of disk left. With the ok levels of quietInput() they must still produce no sentence. The
// "everything at once" row prints the swap and disk figures from here.
SystemSnapshot quietSystem() {
    SystemSnapshot s;
    s.timestamp = now;
    s.memory.total = 8 * GiB;
    s.swap.used = 3 * GiB;
    s.disk = {256 * GiB, 5 * GiB};
    s.load = {9.1, 7.6, 5.0};
    s.coreCount = 8;
    return s;
}

ExplanationInput quietInput() {
    ExplanationInput in;
    in.system = quietSystem();
    in.levels = {
        {Metric::pressure, Level::ok}, {Metric::swap, Level::ok}, {Metric::load, Level::ok}, {Metric::disk, Level::ok}};
    in.now = now;
    return in;
}

// The demand in the sentences is wired memory plus the app groups. Here there is a single group,
// so the demand is wired + apps.
RAMBudget budget(uint64_t total, uint64_t wired, uint64_t apps) {
    RAMBudget b;
    b.totalRAM = total;
    b.wired = wired;
    b.groups = {{WorkCategory::browsers, apps}};
    return b;
}

Incident sleepIncident(TimePoint start) {
    Incident i;
    i.kind = Incident::Kind::sleep;
    i.start = start;
    i.duration = 300;
    return i;
}

} // namespace

// Checks the three derivations as pure functions of their arguments, through data tables. The
// explanation rows start from quietInput() and change only what a variant needs, so an unexpected
// sentence points at that change. Rows sit on both sides of a limit where one matters.
class DerivedReadingsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Incident times are printed as local clock times, so the zone is fixed before any text is
    // built. tzset() makes the C library take up the changed TZ.
    void initTestCase() {
        qputenv("TZ", "UTC");
        ::tzset();
        Localization::setLanguage(Language::vietnamese);
    }

    void explanationBeforeTheFirstReadingIsEmpty() {
        // The wired rise gives a sentence when the system is present, as the "wired rise alone"
        // row shows, and the incident is just a minute old. The empty result is thus due to the
        // missing reading, and is not the fallback sentence either.
        ExplanationInput in = quietInput();
        in.system.reset();
        in.wiredRise = 900 * MiB; // nothing counts without a reading
        in.lastIncident = sleepIncident(now - 60);
        QCOMPARE(explanation(in), QString());
    }

    void explanationSentences_data() {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all quiet") << 0 << fallback;
        QTest::newRow("no levels known yet") << 1 << fallback;
        // 7140 s before 14:05:59 is 12:06:59, shown as 12:06 because seconds are cut off. One
        // minute more makes 7200 s, and the incident is no longer mentioned.
        QTest::newRow("incident 1 h 59 min ago") << 2 << "Máy ngủ lúc 12:06, 5 phút.";
        QTest::newRow("incident 2 h ago") << 3 << fallback;
        QTest::newRow("wired rise alone") << 4 << wiredSentence;
        // 2 GiB wired + 6 GiB of apps equals the 8 GiB total. Equality still fits, so no demand
        // sentence appears.
        QTest::newRow("demand fits the machine") << 5 << fallback;
        // 100 MB + 800 MB = 900 MB against 512 MB. Amounts below 1 GiB are written in MB without
        // decimals.
        QTest::newRow("demand below 1 GiB over a tiny machine") << 6 << "Các app cần 900 MB, máy có 512 MB.";
        // Fixes the order of the sentences: incident, demand, pressure, swap, load, disk, wired
        // rise. The demand is 2 + 7.5 = 9.5 GB, written with a decimal comma, and the incident an
        // hour ago falls at 13:05.
        QTest::newRow("everything at once")
            << 7
            << "Máy ngủ lúc 13:05, 5 phút. Các app cần 9,5 GB, máy có 8 GB. Áp lực bộ nhớ: Nguy hiểm. Swap đang dùng "
               "3,0 GB. Dung lượng swap cao chưa đủ để kết luận máy chậm. CPU đang tải 8 trên 8 nhân. Ổ chỉ còn 5 "
               "GB. " +
                   wiredSentence;
    }

    void explanationSentences() {
        QFETCH(int, variant);
        QFETCH(QString, expected);
        ExplanationInput in = quietInput();
        // Variant 0 has no case and tests the quiet input unchanged.
        switch (variant) {
        case 1: in.levels.clear(); break;
        case 2: in.lastIncident = sleepIncident(now - 7140); break;
        case 3: in.lastIncident = sleepIncident(now - 7200); break;
        case 4: in.wiredRise = 900 * MiB; break;
        case 5: in.budget = budget(8 * GiB, 2 * GiB, 6 * GiB); break;
        case 6: in.budget = budget(512 * MiB, 100 * MiB, 800 * MiB); break;
        case 7:
            in.lastIncident = sleepIncident(now - 3600);
            // The multiplication comes first because this is integer arithmetic: 15 / 2 alone
            // would be 7 and lose the half GiB.
            in.budget = budget(8 * GiB, 2 * GiB, GiB * 15 / 2);
            // The new levels leave out Metric::pressure, so the pressure sentence has to come from
            // this field of the snapshot.
            in.system->pressure = MemoryPressure::critical;
            in.levels = {
                {Metric::swap, Level::warning}, {Metric::load, Level::critical}, {Metric::disk, Level::warning}};
            in.wiredRise = 900 * MiB;
            break;
        }
        QCOMPARE(explanation(in), expected);
    }

    void activityStatus_data() {
        const TimePoint start = now - 7200; // monitoring began two hours ago
        QTest::addColumn<double>("cpu");
        QTest::addColumn<double>("lastActive");
        QTest::addColumn<double>("at");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("colour");
        // Colours are stored as int so that the data column and QCOMPARE need no knowledge of the
        // enum.
        const int green = int(StatusColour::green), orange = int(StatusColour::orange),
                  secondary = int(StatusColour::secondary);
        // A CPU value of 2.0 is enough to count as running, even though the last recorded activity
        // lies two hours back. The next row stays just below it with 1.9.
        QTest::newRow("busy") << 2.0 << start << now << "Đang chạy" << green;
        // Activity 10 s after the start is treated as part of the first reading and not as proof
        // of use, so the item is merely being watched. At 15 s, in the next row, it does count:
        // 300 s later it reads as 5 minutes ago.
        QTest::newRow("active only at the first reading")
            << 1.9 << start + 10 << start + 60 << "Đang theo dõi" << secondary;
        QTest::newRow("active 15 s after the start")
            << 0.0 << start + 15 << start + 315 << "Có CPU 5 phút trước" << green;
        QTest::newRow("idle exactly the threshold") << 0.0 << now - 1800 << now << "Ít CPU 30 phút" << orange;
        // lastActive equal to the start means no activity was seen since. The idle time is then
        // the whole monitoring time, 7200 s or 2 hours.
        QTest::newRow("idle since the start") << 1.0 << start << now << "Ít CPU 2 giờ" << orange;
        // 1799 s is 29.98 minutes, cut to 29. One second short of the threshold keeps the green
        // text.
        QTest::newRow("just below the threshold") << 0.5 << now - 1799 << now << "Có CPU 29 phút trước" << green;
    }

    void activityStatus() {
        QFETCH(double, cpu);
        QFETCH(double, lastActive);
        QFETCH(double, at);
        QFETCH(QString, text);
        QFETCH(int, colour);
        // 30 is the idle threshold in minutes. The last argument must stay equal to start in
        // activityStatus_data(), since the rows are built around it.
        const auto result = status(cpu, lastActive, at, 30, now - 7200);
        QCOMPARE(result.text, text);
        QCOMPARE(int(result.colour), colour);
    }

    // The newer of the two readings wins. The wall clock is used when neither exists, and
    // distantPast marks processes that have not been read.
    void readingTime_data() {
        QTest::addColumn<bool>("hasSystem");
        QTest::addColumn<double>("systemRead");
        QTest::addColumn<double>("processesRead");
        QTest::addColumn<double>("expected");
        QTest::newRow("before any reading") << false << 0.0 << distantPast << wallClock;
        QTest::newRow("system only") << true << now << distantPast << now;
        QTest::newRow("processes only") << false << 0.0 << now - 5 << now - 5;
        QTest::newRow("system newer") << true << now << now - 10 << now;
        QTest::newRow("processes newer") << true << now - 10 << now << now;
    }

    void readingTime() {
        QFETCH(bool, hasSystem);
        QFETCH(double, systemRead);
        QFETCH(double, processesRead);
        QFETCH(double, expected);
        std::optional<SystemSnapshot> system;
        // Without a system reading the optional stays empty, and the 0.0 in the systemRead column
        // is just a filler.
        if (hasSystem) {
            system = quietSystem();
            system->timestamp = systemRead;
        }
        // The qualifier is required: inside the class the plain name finds this test slot, which
        // hides the function of the same name.
        QCOMPARE(DerivedReadings::readingTime(system, processesRead, wallClock), expected);
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(DerivedReadingsTest)
#include "DerivedReadingsTest.moc"
