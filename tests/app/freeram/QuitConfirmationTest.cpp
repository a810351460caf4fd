// The quit confirmation: its wording for processes and apps, the estimate at
// the GB boundary, blocked rows, what confirm hands to quitAll, both buttons
// clearing the pending list, a long list that scrolls while the buttons stay
// on screen, pictures of a 30-item sheet, and 12 items in the smallest window
// with the sheet's buttons in view.
#include "support/PagesTestSupport.hpp"

#include "base/Format.hpp"
#include "freeram/QuitConfirmation.hpp"
#include "services/AppLanguage.hpp"
#include "shell/MainWindow.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

using namespace tolvane;
using namespace tolvane::pagestest;

namespace {

// Starts as a process candidate and swaps the quit method, which is what makes the sheet use its
// app wording. The identity is made up; no process is started for it.
QuitCandidate appCandidate(const std::string& id, uint64_t footprint) {
    QuitCandidate c = processCandidate(id, id, footprint);
    c.quitMethod = QuitCandidate::QuitMethod::app(ProcessIdentity(4000, 1, 0), std::nullopt, {});
    c.note = "3 tiến trình. App có thể hỏi lưu trước khi đóng.";
    return c;
}

// Returns null when no box carries the id. Callers use the result at once, so they must ask for an
// item that is in their sheet.
QCheckBox* checkOf(QWidget& sheet, const QString& id) {
    for (auto* box : sheet.findChildren<QCheckBox*>("quitItemCheck"))
        if (box->property("candidateId").toString() == id) return box;
    return nullptr;
}

} // namespace

// One harness serves all tests, so its pending list and its record of quits carry over from one to
// the next; a test that counts quits clears the record first. Most tests build the sheet directly
// from their items, and only the last opens it through the main window.
class QuitConfirmationTest : public QObject {
    Q_OBJECT
    Harness h_;

  private Q_SLOTS:
    void initTestCase() { h_.make(); }

    void wordingFollowsTheItemsNotTheTicks_data() {
        QTest::addColumn<bool>("withApp");
        QTest::newRow("processes only") << false;
        QTest::newRow("one app among them") << true;
    }
    // Both rows expect two ticked items and 500 MiB, from 300 + 200. The app's 100 MiB joins
    // neither figure because it is unticked, yet its presence alone switches the title, button and
    // estimate to the app wording.
    void wordingFollowsTheItemsNotTheTicks() {
        QFETCH(bool, withApp);
        std::vector<QuitCandidate> items{processCandidate("dev:a", "vite", 300 * MiB),
                                         processCandidate("dev:b", "next", 200 * MiB)};
        if (withApp) items.push_back(appCandidate("app:/opt/Zed", 100 * MiB));
        QuitConfirmation sheet(*h_.monitor, items);
        if (withApp) checkOf(sheet, "app:/opt/Zed")->click(); // unticked, still counts for the wording
        const QString title = find<QLabel>(sheet, "quitTitle")->text();
        const QString estimate = find<QLabel>(sheet, "quitEstimate")->text();
        const QString button = find<QPushButton>(sheet, "quitConfirm")->text();
        QCOMPARE(title, QuitConfirmation::title(2, !withApp));
        QCOMPARE(title.startsWith(withApp ? "Thoát" : "Dừng"), true);
        QCOMPARE(button, withApp ? QString("Thoát mục đã chọn") : QString("Dừng mục đã chọn"));
        // The signal is named only when every item is a process.
        QCOMPARE(estimate.contains("SIGTERM"), !withApp);
        QVERIFY(estimate.contains(QString::fromStdString(Format::bytes(500 * MiB))));
    }

    // At exactly 1 GiB the text is in GB. One byte less stays in MB, and since that is 1023.999999
    // MB it rounds to 1024 with no decimals.
    void estimateAtTheGigabyteBoundary() {
        QVERIFY(QuitConfirmation::explanation(GiB, true).contains(QString::fromStdString(Format::bytes(GiB))));
        QVERIFY(QuitConfirmation::explanation(GiB, true).contains(" GB"));
        QVERIFY(QuitConfirmation::explanation(GiB - 1, false).contains(" MB"));
        QVERIFY(
            QuitConfirmation::explanation(GiB - 1, false).contains(QString::fromStdString(Format::number(1024, 0))));
    }

    // A blocked item starts unticked and cannot be ticked, while a frontmost one starts ticked and
    // only carries a warning line.
    void blockedItemsStayVisibleButAreNeverEnded() {
        auto locked = processCandidate("dev:locked", "locked", 80 * MiB);
        locked.blockedReason = "Được bảo vệ";
        auto front = processCandidate("dev:front", "front", 90 * MiB);
        front.isFrontmost = true;
        std::vector<QuitCandidate> items{processCandidate("dev:a", "a", 100 * MiB), locked, front};
        h_.monitor->setPendingConfirmation(items);
        QuitConfirmation sheet(*h_.monitor, items);
        QCOMPARE(sheet.selection(), (std::set<std::string>{"dev:a", "dev:front"}));
        QVERIFY(!checkOf(sheet, "dev:locked")->isEnabled());
        QVERIFY(!checkOf(sheet, "dev:locked")->isChecked());
        // Set only inside the loop, so the test also fails if the frontmost row is missing.
        bool warned = false;
        for (auto* row : sheet.findChildren<QWidget*>("quitItem")) {
            if (row->property("candidateId") == "dev:locked") QCOMPARE(row->toolTip(), QString("Được bảo vệ"));
            if (row->property("candidateId") == "dev:front")
                warned = row->findChild<QLabel*>("quitItemLine")->text() == "Đang dùng. Hãy lưu việc đang làm.";
        }
        QVERIFY(warned);
        // A ticked blocked id is still never handed on.
        QCOMPARE(QuitConfirmation::toEnd(items, {"dev:locked", "dev:a"}).size(), size_t(1));

        // Empties the record so that the count of two below comes from this press alone.
        h_.quits->clear();
        find<QPushButton>(sheet, "quitConfirm")->click();
        // The pending list must be empty as soon as the click returns, whereas the quits are
        // waited for because they run on other threads.
        QVERIFY(!h_.monitor->pendingConfirmation());
        QTRY_COMPARE(h_.quits->size(), size_t(2));
        // Each item is quit on its own pool thread, so they are noted in any order.
        QCOMPARE((std::set<std::string>(h_.quits->begin(), h_.quits->end())),
                 (std::set<std::string>{"dev:a", "dev:front"}));
    }

    // Two ways to have nothing to end: the only item is blocked, or the only item was unticked by
    // hand. Both must leave the confirm button disabled.
    void everythingBlockedOrUntickedDisablesConfirm() {
        auto locked = processCandidate("dev:locked", "locked", 80 * MiB);
        locked.blockedReason = "Được bảo vệ";
        QuitConfirmation all(*h_.monitor, {locked});
        QVERIFY(!find<QPushButton>(all, "quitConfirm")->isEnabled());
        QCOMPARE(find<QLabel>(all, "quitTitle")->text(), QuitConfirmation::title(0, true));

        h_.monitor->setPendingConfirmation(std::vector<QuitCandidate>{processCandidate("dev:a", "a", 100 * MiB)});
        QuitConfirmation sheet(*h_.monitor, *h_.monitor->pendingConfirmation());
        checkOf(sheet, "dev:a")->click();
        QVERIFY(!find<QPushButton>(sheet, "quitConfirm")->isEnabled());
        // With nothing ticked the estimate is still shown, as zero bytes.
        QVERIFY(find<QLabel>(sheet, "quitEstimate")->text().contains(QString::fromStdString(Format::bytes(0))));
        h_.quits->clear();
        find<QPushButton>(sheet, "quitCancel")->click();
        QVERIFY(!h_.monitor->pendingConfirmation());
        // Gives events already queued by the click a turn before checking that no quit was noted.
        QCoreApplication::processEvents();
        QVERIFY(h_.quits->empty());
    }

    void longListsScrollAndKeepTheButtonsOnScreen() {
        std::vector<QuitCandidate> items;
        for (int i = 0; i < 30; ++i) {
            // Every third item is an app, so ten apps stand among twenty processes. Sizes fall by
            // 10 MiB each, from 400 down to 110 at i = 29, and so stay positive.
            auto c = i % 3 == 0 ? appCandidate("app:/opt/App" + std::to_string(i), (400 - i * 10) * MiB)
                                : processCandidate("dev:" + std::to_string(i),
                                                   "Máy chủ phát triển " + std::to_string(i), (400 - i * 10) * MiB);
            if (i == 4) c.blockedReason = "Được bảo vệ để tránh ngắt công việc.";
            if (i == 1) c.isFrontmost = true;
            items.push_back(c);
        }
        QuitConfirmation sheet(*h_.monitor, items);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        const int screen = QGuiApplication::primaryScreen()->availableGeometry().height();
        auto* scroll = find<QScrollArea>(sheet, "quitItems");
        // The list may take at most 60 % of the available screen height, with one pixel allowed
        // for rounding: 601 px on a 1000 px screen.
        QVERIFY(scroll->height() <= int(screen * 0.6) + 1);
        // A maximum above zero shows that the rows really overflow; without it the height check
        // could pass on a list that was merely short.
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QVERIFY(sheet.sizeHint().height() <= screen);
        QVERIFY(find<QPushButton>(sheet, "quitConfirm")->isVisible());
        QVERIFY(pictures(sheet, "quit-confirmation"));
    }

    // In the smallest window the list scrolls inside the sheet; the sheet
    // itself does not, so "Huỷ" and the confirm button are in view.
    void twelveItemsInTheSmallestWindow_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("vi") << int(Language::vietnamese);
        QTest::newRow("en") << int(Language::english);
    }
    void twelveItemsInTheSmallestWindow() {
        QFETCH(int, language);
        // The language is installed before the window and sheet exist, so their texts are created
        // in it. Both languages are tried because text length affects the layout.
        QVERIFY(AppLanguage::install(*QCoreApplication::instance(), Language(language)));
        std::vector<QuitCandidate> items;
        for (int i = 0; i < 12; ++i)
            items.push_back(processCandidate("dev:" + std::to_string(i), "Máy chủ phát triển " + std::to_string(i),
                                             (400 - i * 10) * MiB));
        h_.monitor->setShowWelcome(false);
        MainWindow window(*h_.monitor);
        window.resize(720, 480);
        window.present();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Waits until the native window really has the requested size, since the positions below
        // mean nothing at any other.
        QTRY_COMPARE(window.windowHandle()->geometry().size(), QSize(720, 480));
        h_.monitor->setPendingConfirmation(items);
        QTRY_VERIFY(window.quitSheet() && window.quitSheet()->isVisible());
        QDialog* sheet = window.quitSheet();
        auto* outer = find<QScrollArea>(*sheet, "sheetScroll");
        auto* list = find<QScrollArea>(*sheet, "quitItems");
        for (const char* name : {"quitCancel", "quitConfirm"}) {
            auto* button = find<QPushButton>(*sheet, name);
            // Lambdas, so that each poll measures the button again while the layout settles. This
            // one gives the button's place in the outer scroll area's viewport.
            const auto where = [&] { return QRect(button->mapTo(outer->viewport(), QPoint(0, 0)), button->size()); };
            const auto inView = [&] {
                const QRect inWindow(button->mapTo(&window, QPoint(0, 0)), button->size());
                // The button must lie wholly inside both the sheet's viewport and the window, as a
                // viewport reaching past the window's edge could still contain it.
                return outer->viewport()->rect().contains(where()) && window.rect().contains(inWindow);
            };
            QTRY_VERIFY2(inView(), qPrintable(QStringLiteral("%1 lies at y %2–%3 of the sheet's %4 px shown")
                                                  .arg(name)
                                                  .arg(where().top())
                                                  .arg(where().bottom())
                                                  .arg(outer->viewport()->height())));
        }
        // The outer area has nothing to scroll while the inner list does, so the list alone
        // absorbs the overflow of twelve rows.
        QCOMPARE(outer->verticalScrollBar()->maximum(), 0);
        QVERIFY(list->verticalScrollBar()->maximum() > 0);
        QVERIFY(pictures(
            window,
            QStringLiteral("quit-confirmation-12-%1").arg(Language(language) == Language::english ? "en" : "vi")));
        // The sheet is closed and seen gone before the local window is destroyed, which also
        // leaves the next row without an open confirmation.
        window.quitSheet()->reject();
        QTRY_VERIFY(!window.quitSheet());
        // Puts back the Vietnamese texts that the other tests in this class compare against,
        // whichever language this row used.
        AppLanguage::install(*QCoreApplication::instance(), Language::vietnamese);
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(QuitConfirmationTest)
#include "QuitConfirmationTest.moc"
