// The result card: the week's total from the action log (the 7-day edge,
// which actions and outcomes count), signed amounts down to INT64_MIN, the
// count, failure and measurement lines, the redraw for an update of the same
// summary, the count-up under reduced motion, the card closing itself, and
// pictures of a card with failures and a week line.
#include "PagesTestSupport.hpp"

#include "base/Format.hpp"
#include "pages/RewardCard.hpp"
#include "services/ActionLog.hpp"

#include <QLabel>
#include <QToolButton>

#include <climits>

using namespace tolvane;
using namespace tolvane::pagestest;

namespace {
// Expected amounts go through the same formatter with the same second argument, so the cases check
// values, signs and placement rather than number formatting.
QString bytes(uint64_t n) { return QString::fromStdString(Format::bytes(n, 1)); }
} // namespace

// The cases share one Harness, whose monitor holds the last freed summary, and two static settings
// of RewardCard: reduced motion and the closing delay. A case that changes a static setting puts
// it back at its end, because the next case runs in the same process.
class RewardCardTest : public QObject {
    Q_OBJECT
    Harness h_;

  private Q_SLOTS:
    void initTestCase() {
        h_.make();
        // With reduced motion a card shows its final amount at once, which lets the text checks
        // read it without waiting. countsUpWithMotion turns this off for itself.
        RewardCard::reduceMotionOverride() = true;
    }

    void weekTotalCountsOnlyClosedItemsOfSevenDays() {
        QTemporaryDir dir;
        const QString file = dir.path() + "/nhat-ky.jsonl";
        // A fixed time, handed to weekTotal as well, keeps the 7-day edge independent of the real
        // clock.
        const TimePoint now = 1'900'000'000;
        auto add = [&](TimePoint at, const char* action, const char* outcome, uint64_t freed) {
            ActionLog::write(LogEntry::make(at, action, "x", freed, outcome), file);
        };
        // 7 × 86400 = 604800 seconds, and the edge itself is included. Each entry frees a
        // different power of two, so the sum shows exactly which entries were counted.
        add(now - 604800, "Thoát", "Đã thoát", 1 * MiB);        // exactly 7 days: counts
        add(now - 604801, "Thoát", "Đã thoát", 2 * MiB);        // one second older: not
        add(now - 10, "Dừng", "Chưa thoát", 4 * MiB);           // did not end
        add(now - 10, "Đo sau khi dọn", "Đã đo", 8 * MiB);      // not a quit
        add(now - 10, "Buộc dừng", "Đã thoát", 16 * MiB);       // counts
        add(now - 10, "Buộc thoát", "Đã buộc thoát", 32 * MiB); // counts
        add(now - 10, "Dừng", "Đã dừng", 64 * MiB);             // counts
        const auto week = RewardCard::weekTotal(now, file);
        QCOMPARE(week.count, 4);
        // 1 + 16 + 32 + 64 = 113; the entries of 2, 4 and 8 MiB are left out.
        QCOMPARE(week.bytes, uint64_t(113 * MiB));
        // A log file that does not exist gives an empty week, not an error.
        QCOMPARE(RewardCard::weekTotal(now, dir.path() + "/none.jsonl"), RewardCard::Week{});
    }

    void signedAmounts_data() {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << bytes(0);
        // 512 × 1024 × 1024 = 536870912. The minus goes in front of the formatted magnitude.
        QTest::newRow("minus 512 MB") << qint64(-536870912) << "-" + bytes(536870912);
        QTest::newRow("plus 512 MB") << qint64(536870912) << bytes(536870912);
        QTest::newRow("minus a GiB") << qint64(-1073741824) << "-" + bytes(1073741824);
        // The magnitude, 2^63, does not fit in a qint64, so negating the value in that type would
        // overflow. The expected text is built from an unsigned number.
        QTest::newRow("INT64_MIN") << qint64(INT64_MIN) << "-" + bytes(uint64_t(1) << 63);
    }
    void signedAmounts() {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(RewardCard::signed_(n), text);
        QVERIFY(!RewardCard::signed_(n).contains('+'));
        // The count-up has no negative amounts: -5 is shown as zero, where signed_ would keep the
        // minus.
        QCOMPARE(CountUpBytes::text(-5), bytes(0));
    }

    void linesFollowTheSummaryAndItsUpdate() {
        // 700 MiB freed, 3 items closed, 2 failed, no measured drop yet and the measurement still
        // running. "S1" stays the same in the updates below, so the card takes them as news of its
        // own summary.
        FreedSummary summary{"S1", 700 * MiB, 3, 2, std::nullopt, true};
        h_.monitor->setLastFreed(summary);
        int closes = 0;
        RewardCard card(*h_.monitor, summary, [&] { ++closes; }, {});
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QCOMPARE(find<QLabel>(card, "rewardClosed")->text(), QString("Đã đóng 3 mục."));
        QCOMPARE(find<QLabel>(card, "rewardFailed")->text(), QString("2 mục chưa thoát"));
        // The last constructor argument, the callback for opening the log, is empty here, and
        // without it the card has no log button.
        QVERIFY(!find<QToolButton>(card, "rewardOpenLog"));
        QCOMPARE(find<QLabel>(card, "rewardMeasure")->text(), QString("Đang đo lại RAM và swap sau 10 giây..."));
        // Reduced motion: the final amount at once.
        QCOMPARE(find<QLabel>(card, "countUpBytes")->text(), bytes(700 * MiB));
        QCOMPARE(card.progress(), 1.0);

        // The first number is the RAM drop, the second the swap drop. -209715200 is -200 MiB: a
        // negative drop, shown with its minus behind the same "giảm" wording.
        summary.measured = MeasuredDrop{-209715200, 0};
        h_.monitor->setLastFreed(summary);
        QVERIFY(find<QLabel>(card, "rewardMeasure")->text().contains("RAM giảm -" + bytes(209715200)));
        QVERIFY(find<QLabel>(card, "rewardMeasure")->text().contains("swap giảm " + bytes(0)));
        // With no measured drop and no measurement running there is nothing to tell. The label
        // stays in the card but is hidden, so the check is isHidden and not a failed lookup.
        summary.measured.reset();
        summary.measuring = false;
        h_.monitor->setLastFreed(summary);
        QVERIFY(find<QLabel>(card, "rewardMeasure")->isHidden());
        h_.monitor->setLastFreed(std::nullopt);
    }

    void oneItemOpenLogAndClosingItself() {
        // Shortened before the card is built, so that it closes within the time QTRY_COMPARE
        // waits.
        RewardCard::closeDelay = 50;
        FreedSummary summary{"S2", 300 * MiB, 1, 1, std::nullopt, false};
        int closes = 0, logs = 0;
        RewardCard card(
            *h_.monitor, summary, [&] { ++closes; }, [&] { ++logs; });
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QCOMPARE(find<QLabel>(card, "rewardClosed")->text(), QString("Đã đóng 1 mục."));
        QCOMPARE(find<QLabel>(card, "rewardFailed")->text(), QString("1 mục chưa thoát"));
        QVERIFY(find<QLabel>(card, "rewardMeasure")->isHidden());
        find<QToolButton>(card, "rewardOpenLog")->click();
        QCOMPARE(logs, 1);
        // No close button is pressed in this case; the call comes from the card itself once the
        // delay has passed.
        QTRY_COMPARE(closes, 1);
        RewardCard::closeDelay = 20000;
    }

    void countsUpWithMotion() {
        RewardCard::reduceMotionOverride() = false;
        FreedSummary summary{"S3", 2 * GiB, 2, 0, std::nullopt, false};
        RewardCard card(*h_.monitor, summary, [] {}, {});
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // Read right after the window is exposed, while the count-up is still on its way; the next
        // line waits for its end.
        QVERIFY(card.progress() < 1.0);
        QTRY_COMPARE(card.progress(), 1.0);
        QCOMPARE(find<QLabel>(card, "countUpBytes")->text(), bytes(2 * GiB));
        RewardCard::reduceMotionOverride() = true;
    }

    void pictures() {
        const TimePoint now = Time::now();
        // Entries from now, one hour ago and two hours ago all fall inside the seven days, adding
        // 3 × 400 = 1200 MiB to the week line.
        for (int i = 0; i < 3; ++i)
            ActionLog::write(LogEntry::make(now - 3600 * i, "Thoát", "App", 400 * MiB, "Đã thoát"));
        // The drops are -100 MiB of RAM and 50 MiB of swap, so one picture covers both signs.
        FreedSummary summary{"S4", 1536 * MiB, 3, 1, MeasuredDrop{-104857600, 52428800}, false};
        RewardCard card(
            *h_.monitor, summary, [] {}, [] {});
        // As the main window places it: its width, and the height for that width.
        card.resize(420, card.heightForWidth(420));
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QVERIFY(find<QLabel>(card, "rewardWeek")->isVisible());
        // The qualified name is needed: inside the class, plain "pictures" finds this test method
        // and not the helper.
        QVERIFY(pagestest::pictures(card, "result-card"));
    }
};

QTEST_MAIN(RewardCardTest)
#include "RewardCardTest.moc"
