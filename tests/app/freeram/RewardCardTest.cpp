// The result card: the week's total from the action log (the 7-day edge,
// which actions and outcomes count), signed amounts down to INT64_MIN, the
// count, failure and measurement lines, the redraw for an update of the same
// summary, the count-up under reduced motion, the card closing itself, lines
// that keep their room at every width, the close icon in both appearances,
// the main window's fade and rise of the card (at once under reduced motion),
// and pictures of a card with failures and a week line, alone and hosted.
#include "support/PagesTestSupport.hpp"

#include "base/Format.hpp"
#include "freeram/RewardCard.hpp"
#include "services/ActionLog.hpp"
#include "shell/MainWindow.hpp"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QToolButton>

#include <climits>

using namespace tolvane;
using namespace tolvane::pagestest;

namespace {
QString bytes(uint64_t n) { return QString::fromStdString(Format::bytes(n, 1)); }

// Three closed items in the action log of the test's HOME: the card shows a week line.
void logThreeClosedItems() {
    static bool written = false;
    if (written) return;
    written = true;
    const TimePoint now = Time::now();
    for (int i = 0; i < 3; ++i) ActionLog::write(LogEntry::make(now - 3600 * i, "Thoát", "App", 400 * MiB, "Đã thoát"));
}

// The shown lines of the card's text column, top to bottom.
std::vector<QWidget*> textLines(RewardCard& card) {
    std::vector<QWidget*> lines;
    for (const char* name :
         {"rewardEstimate", "countUpBytes", "rewardClosed", "rewardFailedRow", "rewardMeasure", "rewardWeek"}) {
        auto* w = card.findChild<QWidget*>(QString::fromLatin1(name));
        if (w && w->isVisibleTo(&card)) lines.push_back(w);
    }
    return lines;
}

// Every line has at least the height its wrapped text needs, none overlaps
// the next, and all stay inside the painted panel.
QString lineFault(RewardCard& card) {
    const auto lines = textLines(card);
    QRect previous;
    for (QWidget* w : lines) {
        const QRect r(w->mapTo(&card, QPoint(0, 0)), w->size());
        if (w->hasHeightForWidth() && r.height() < w->heightForWidth(r.width()))
            return QString("%1 is %2 high, needs %3")
                .arg(w->objectName())
                .arg(r.height())
                .arg(w->heightForWidth(r.width()));
        if (w->sizeHint().height() > r.height() && !w->hasHeightForWidth())
            return QString("%1 is %2 high, needs %3").arg(w->objectName()).arg(r.height()).arg(w->sizeHint().height());
        if (previous.isValid() && r.intersects(previous)) return w->objectName() + " overlaps the line above";
        if (!card.panelRect().contains(r)) return w->objectName() + " leaves the panel";
        previous = r;
    }
    return {};
}
} // namespace

class RewardCardTest : public QObject {
    Q_OBJECT
    Harness h_;

  private Q_SLOTS:
    void initTestCase() {
        h_.make();
        RewardCard::reduceMotionOverride() = true;
    }

    void weekTotalCountsOnlyClosedItemsOfSevenDays() {
        QTemporaryDir dir;
        const QString file = dir.path() + "/nhat-ky.jsonl";
        const TimePoint now = 1'900'000'000;
        auto add = [&](TimePoint at, const char* action, const char* outcome, uint64_t freed) {
            ActionLog::write(LogEntry::make(at, action, "x", freed, outcome), file);
        };
        add(now - 604800, "Thoát", "Đã thoát", 1 * MiB);        // exactly 7 days: counts
        add(now - 604801, "Thoát", "Đã thoát", 2 * MiB);        // one second older: not
        add(now - 10, "Dừng", "Chưa thoát", 4 * MiB);           // did not end
        add(now - 10, "Đo sau khi dọn", "Đã đo", 8 * MiB);      // not a quit
        add(now - 10, "Buộc dừng", "Đã thoát", 16 * MiB);       // counts
        add(now - 10, "Buộc thoát", "Đã buộc thoát", 32 * MiB); // counts
        add(now - 10, "Dừng", "Đã dừng", 64 * MiB);             // counts
        const auto week = RewardCard::weekTotal(now, file);
        QCOMPARE(week.count, 4);
        QCOMPARE(week.bytes, uint64_t(113 * MiB));
        QCOMPARE(RewardCard::weekTotal(now, dir.path() + "/none.jsonl"), RewardCard::Week{});
    }

    void signedAmounts_data() {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << bytes(0);
        QTest::newRow("minus 512 MB") << qint64(-536870912) << "-" + bytes(536870912);
        QTest::newRow("plus 512 MB") << qint64(536870912) << bytes(536870912);
        QTest::newRow("minus a GiB") << qint64(-1073741824) << "-" + bytes(1073741824);
        QTest::newRow("INT64_MIN") << qint64(INT64_MIN) << "-" + bytes(uint64_t(1) << 63);
    }
    void signedAmounts() {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(RewardCard::signed_(n), text);
        QVERIFY(!RewardCard::signed_(n).contains('+'));
        QCOMPARE(CountUpBytes::text(-5), bytes(0));
    }

    void linesFollowTheSummaryAndItsUpdate() {
        FreedSummary summary{"S1", 700 * MiB, 3, 2, std::nullopt, true};
        h_.monitor->setLastFreed(summary);
        int closes = 0;
        RewardCard card(*h_.monitor, summary, [&] { ++closes; }, {});
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QCOMPARE(find<QLabel>(card, "rewardClosed")->text(), QString("Đã đóng 3 mục."));
        QCOMPARE(find<QLabel>(card, "rewardFailed")->text(), QString("2 mục chưa thoát"));
        QVERIFY(!find<QToolButton>(card, "rewardOpenLog"));
        QCOMPARE(find<QLabel>(card, "rewardMeasure")->text(), QString("Đang đo lại RAM và swap sau 10 giây..."));
        // Reduced motion: the final amount at once.
        QCOMPARE(find<QLabel>(card, "countUpBytes")->text(), bytes(700 * MiB));
        QCOMPARE(card.progress(), 1.0);

        summary.measured = MeasuredDrop{-209715200, 0};
        h_.monitor->setLastFreed(summary);
        // A rise has its own arrow, never a minus after "giảm" or "↓".
        QVERIFY(find<QLabel>(card, "rewardMeasure")->text().contains("RAM ↑ " + bytes(209715200)));
        QVERIFY(find<QLabel>(card, "rewardMeasure")->text().contains("swap ↓ " + bytes(0)));
        QVERIFY(!find<QLabel>(card, "rewardMeasure")->text().contains("-"));
        summary.measured.reset();
        summary.measuring = false;
        h_.monitor->setLastFreed(summary);
        QVERIFY(find<QLabel>(card, "rewardMeasure")->isHidden());
        h_.monitor->setLastFreed(std::nullopt);
    }

    void oneItemOpenLogAndClosingItself() {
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
        QTRY_COMPARE(closes, 1);
        RewardCard::closeDelay = 20000;
    }

    void countsUpWithMotion() {
        RewardCard::reduceMotionOverride() = false;
        FreedSummary summary{"S3", 2 * GiB, 2, 0, std::nullopt, false};
        RewardCard card(*h_.monitor, summary, [] {}, {});
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QVERIFY(card.progress() < 1.0);
        QTRY_COMPARE(card.progress(), 1.0);
        QCOMPARE(find<QLabel>(card, "countUpBytes")->text(), bytes(2 * GiB));
        RewardCard::reduceMotionOverride() = true;
    }

    void linesHaveTheirRoomAtAnyWidth_data() {
        QTest::addColumn<int>("width");
        for (int width : {240, 300, 360, 420, 460}) QTest::addRow("%d", width) << width;
    }
    void linesHaveTheirRoomAtAnyWidth() {
        QFETCH(int, width);
        logThreeClosedItems();
        FreedSummary summary{"S5", 1536 * MiB, 3, 2, MeasuredDrop{-104857600, 52428800}, false};
        RewardCard card(
            *h_.monitor, summary, [] {}, [] {});
        card.resize(width, card.heightForWidth(width));
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // The week line comes with the showing: the host places the card again.
        card.resize(width, card.heightForWidth(width));
        QTRY_COMPARE(textLines(card).size(), size_t(6));
        QCOMPARE(lineFault(card), QString());
        // The same after the measurement line becomes the short one.
        summary.measured.reset();
        summary.measuring = true;
        h_.monitor->setLastFreed(summary);
        card.resize(width, card.heightForWidth(width));
        QCOMPARE(lineFault(card), QString());
        h_.monitor->setLastFreed(std::nullopt);
    }

    // The close icon is drawn in the secondary text colour of the appearance in force.
    void closeIconFollowsTheAppearance() {
        FreedSummary summary{"S6", 300 * MiB, 1, 0, std::nullopt, false};
        RewardCard card(*h_.monitor, summary, [] {}, {});
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        auto lightness = [&] {
            const QImage image = find<QToolButton>(card, "rewardClose")->icon().pixmap(12).toImage();
            int best = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y).alpha() > 100) best = std::max(best, image.pixelColor(x, y).lightness());
            return best;
        };
        AppAppearances::apply(AppAppearance::dark);
        QTRY_VERIFY(lightness() > 160);
        AppAppearances::apply(AppAppearance::light);
        QTRY_VERIFY(lightness() < 100);
        AppAppearances::apply(AppAppearance::system);
    }

    // In the main window the card fades in and rises from the bottom edge onto
    // a wrapper; with reduced motion it is in place at once. Either way it ends
    // fully shown, 20 px above the bottom, with every line in its room.
    void hostShowsTheCard_data() {
        QTest::addColumn<bool>("reduce");
        QTest::newRow("reduced motion") << true;
        QTest::newRow("animated") << false;
    }
    void hostShowsTheCard() {
        QFETCH(bool, reduce);
        logThreeClosedItems();
        RewardCard::reduceMotionOverride() = reduce;
        MainWindow window(*h_.monitor);
        window.present();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        h_.monitor->setLastFreed(FreedSummary{"S7", 900 * MiB, 2, 1, MeasuredDrop{-104857600, 52428800}, false});
        QWidget* wrapper = window.resultCard();
        QVERIFY(wrapper);
        QWidget* detail = wrapper->parentWidget();
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(wrapper->graphicsEffect());
        QVERIFY(fade);
        auto inPlace = [&] { return wrapper->geometry().bottom() + 1 == detail->height() - 20; };
        if (reduce) {
            QCOMPARE(fade->opacity(), 1.0);
            QVERIFY(inPlace());
        } else {
            QVERIFY(fade->opacity() < 1.0);
            QVERIFY(!inPlace());
        }
        QTRY_COMPARE(fade->opacity(), 1.0);
        QTRY_VERIFY(inPlace());
        auto* card = wrapper->findChild<RewardCard*>("rewardCard");
        QVERIFY(card);
        QTRY_VERIFY(find<QLabel>(*card, "rewardWeek")->isVisible());
        QTRY_COMPARE(lineFault(*card), QString());
        if (!reduce) {
            QTRY_COMPARE(card->progress(), 1.0);
            QVERIFY(pagestest::pictures(window, "result-card-window"));
        }

        h_.monitor->setLastFreed(std::nullopt);
        QVERIFY(!window.resultCard());
        // The card that left is gone once its way out ends.
        QTRY_VERIFY(detail->findChildren<QWidget*>("resultCard", Qt::FindDirectChildrenOnly).isEmpty());
        RewardCard::reduceMotionOverride() = true;
    }

    void pictures() {
        logThreeClosedItems();
        FreedSummary summary{"S4", 1536 * MiB, 3, 1, MeasuredDrop{-104857600, 52428800}, false};
        RewardCard card(
            *h_.monitor, summary, [] {}, [] {});
        // As the main window places it: its width, and the height for that width
        // once the week line is there.
        card.resize(420, card.heightForWidth(420));
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        card.resize(420, card.heightForWidth(420));
        QCOMPARE(lineFault(card), QString());
        QVERIFY(find<QLabel>(card, "rewardWeek")->isVisible());
        QVERIFY(pagestest::pictures(card, "result-card"));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(RewardCardTest)
#include "RewardCardTest.moc"
