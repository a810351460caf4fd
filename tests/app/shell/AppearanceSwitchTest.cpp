// Light and dark switched from the settings page while the About page, the
// inbox and the processes page are open, in both directions: their texts keep
// a readable contrast with what is behind them (4.5:1 for body text, 3:1 for
// the secondary texts the theme draws fainter) and the inbox separators stay
// faint hairlines. And a forced look from the command line is in force before
// the first window is shown.
#include "inbox/InboxPage.hpp"
#include "running/ProcessesPage.hpp"
#include "services/Inbox.hpp"
#include "services/Settings.hpp"
#include "settings/SettingsPage.hpp"
#include "shell/AboutPage.hpp"
#include "shell/LaunchTask.hpp"
#include "shell/MainWindow.hpp"
#include "shell/TolvaneApp.hpp"
#include "support/ShellTestSupport.hpp"
#include "widgets/AppAppearance.hpp"
#include "widgets/PickerRow.hpp"
#include "widgets/SegmentedControl.hpp"
#include "widgets/Theme.hpp"
#include "widgets/ThemedRoot.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>

using namespace tolvane;

namespace {

// Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted by how
// bright the eye sees it. Black gives 0, white 1, and a middle grey of 0.5 only about 0.21. Alpha
// is ignored, so translucent colours must be blended first.
double luminance(QColor c) {
    const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// The lighter colour goes on top, so the order of the arguments does not matter and the result
// runs from 1 for equal colours to 21 for black and white (1.05 / 0.05).
double contrast(QColor a, QColor b) {
    double la = luminance(a), lb = luminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

// What the widget shows on screen, with everything its window draws behind it.
QImage shot(const QWidget* w) { return w->window()->grab(QRect(w->mapTo(w->window(), QPoint()), w->size())).toImage(); }

// The strongest contrast of a pixel of `area` with `background`: the cores of the glyphs.
double textContrast(const QImage& image, QRect area, QColor background) {
    // 1 is the contrast of equal colours, so an area that is empty after clipping gives 1 and
    // fails the callers' limits instead of passing them.
    double best = 1;
    // Keeps the pixel reads inside the image.
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, contrast(image.pixelColor(x, y), background));
    return best;
}

// Blends a translucent colour onto an opaque one and returns an opaque result, which can be
// compared with a grabbed pixel. Black at alpha 0.1 over white gives 0.9 in each channel, about
// 230 of 255.
QColor over(QColor top, QColor under) {
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
                            float(top.greenF() * a + under.greenF() * (1 - a)),
                            float(top.blueF() * a + under.blueF() * (1 - a)));
}

InboxEntry readEntry(int n) {
    InboxEntry e;
    e.id = QString("e%1").arg(n);
    // One minute apart and all before the fixed "now" of 1'800'000'000 that the test's Inbox is
    // given; a higher n is older.
    e.date = 1'800'000'000 - 60 * n;
    e.level = 1;
    e.title = QString("Swap cao %1").arg(n);
    e.body = "Nội dung";
    e.page = "memory";
    e.read = true;
    return e;
}

} // namespace

// Both slots work on the harness's one Monitor and its settings. The first opens four windows side
// by side, clicks the appearance segments and measures contrast in grabbed pixels, so what counts
// is what was drawn and not what the palette claims. The second starts the whole app with a forced
// look and notes the theme at the moment the main window is first shown. Theme and forced look are
// process-wide, so each slot sets its own starting look.
class AppearanceSwitchTest : public QObject {
    Q_OBJECT
    std::unique_ptr<shelltest::AppHarness> harness_;
    // Borrowed: harness_ owns it, so it must not be used after harness_ is reset.
    Monitor* monitor_ = nullptr;

  private Q_SLOTS:
    void initTestCase() {
        harness_ = std::make_unique<shelltest::AppHarness>();
        QVERIFY(harness_->home.isValid());
        monitor_ = harness_->monitor.get();
        // A fixed starting point, so the result does not hang on the desktop the test runs on.
        DesktopScheme::shared().setDark(false);
    }
    void cleanupTestCase() {
        // The held look and the applied appearance are set through static calls and do not belong
        // to the harness, so they are cleared separately.
        ThemedRoot::holdForLaunch(std::nullopt);
        AppAppearances::apply(AppAppearance::system);
        harness_.reset();
    }

    void openPagesFollowTheSwitch() {
        Settings& settings = monitor_->settings();
        // Light is stored before the pages are built, which makes the first click, on dark, a real
        // change.
        settings.setAppearance("light");
        // The appearance row is clicked and grabbed below, so its tab has to be the open one.
        settings.setSettingsTab("look");

        QWidget settingsWindow;
        auto* column = new QVBoxLayout(&settingsWindow);
        auto* settingsPage = new SettingsPage(*monitor_);
        column->addWidget(settingsPage);
        // The test gives a ThemedRoot to this window alone; the other three are opened without one
        // from here and must still follow.
        new ThemedRoot(settingsWindow, settings, {});
        settingsWindow.resize(760, 700);

        AboutPage about(*monitor_);
        about.resize(760, 900);

        Inbox inbox(harness_->home.filePath("inbox.json"), [] { return TimePoint(1'800'000'000); });
        inbox.setEntries({readEntry(1), readEntry(2), readEntry(3)});
        InboxPage inboxPage(*monitor_, inbox);
        inboxPage.resize(700, 600);

        QMainWindow processesWindow;
        auto* processes = new ProcessesPage(*monitor_);
        processesWindow.setCentralWidget(processes);
        processesWindow.resize(900, 560);

        // The list type is spelled out because pointers to different widget classes have no common
        // type to deduce.
        for (QWidget* w : std::initializer_list<QWidget*>{&settingsWindow, &about, &inboxPage, &processesWindow}) {
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
        }
        // Either nothing is forced or light is; a dark look left in force would spoil the first
        // round.
        QVERIFY(!AppAppearances::forced() || *AppAppearances::forced() == Theme::Appearance::light);

        auto* appearance = settingsPage->findChild<PickerRow*>("appearanceRow")->segmented();
        // Light to dark and back, the segment a user clicks.
        for (auto [index, expected] : {std::pair{2, Theme::Appearance::dark}, std::pair{1, Theme::Appearance::light}}) {
            const char* look = expected == Theme::Appearance::dark ? "dark" : "light";
            appearance->segment(index)->click();
            QTRY_COMPARE(Theme::current(), expected);
            // The palette change, then the rebuilds it schedules.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();

            // Every segment label of both segmented controls, chosen or not.
            for (const char* name : {"settingsTabs", "appearanceRow"}) {
                // The name may sit on the segmented control itself or on a row that contains one;
                // the cast tries the first, the search below the second.
                auto* control = settingsPage->findChild<QWidget*>(name);
                auto* segmented = qobject_cast<SegmentedControl*>(control);
                if (!segmented) segmented = control->findChild<SegmentedControl*>();
                QVERIFY(segmented);
                for (int i = 0; i < segmented->count(); ++i) {
                    const QImage image = shot(segmented->segment(i));
                    // Sampled near the left edge at half height, ahead of the label's letters, so
                    // each segment is measured against its own fill, chosen or not.
                    const QColor background = image.pixelColor(3, image.height() / 2);
                    const double ratio = textContrast(image, image.rect(), background);
                    QVERIFY2(
                        ratio >= 4.5,
                        qPrintable(
                            QString("%1 segment %2 in %3: %4:1").arg(name).arg(i).arg(look).arg(ratio, 0, 'f', 2)));
                }
            }

            // "vane", the right part of the About title (large text).
            {
                const QImage image = shot(about.findChild<QLabel*>("aboutWordmark"));
                // The last four tenths of the label: at a width of 200, the pixels from 120 on.
                const QRect vane(image.width() * 6 / 10, 0, image.width() * 4 / 10, image.height());
                const double ratio = textContrast(image, vane, image.pixelColor(0, 0));
                QVERIFY2(ratio >= 3, qPrintable(QString("vane in %1: %2:1").arg(look).arg(ratio, 0, 'f', 2)));
            }

            // The processes footer's hint (secondary text).
            {
                auto* footer = processes->findChild<QWidget*>("processFooter");
                auto* message = processes->findChild<QLabel*>("footerMessage");
                // Without visible text the measurement below would not be about the hint at all.
                QVERIFY(message->isVisible() && !message->text().isEmpty());
                const QImage image = shot(footer);
                // geometry() is relative to the label's parent, so it fits this image only as long
                // as the label sits directly in the footer.
                const double ratio = textContrast(image, message->geometry(), image.pixelColor(2, 2));
                QVERIFY2(ratio >= 3, qPrintable(QString("footer in %1: %2:1").arg(look).arg(ratio, 0, 'f', 2)));
            }

            // Each separator: the faint separator colour over the row background.
            QWidget* list = nullptr;
            // More than one list may carry this name; the one that shows within the page is taken.
            for (QWidget* w : inboxPage.findChildren<QWidget*>("inboxList"))
                if (w->isVisibleTo(&inboxPage)) list = w;
            QVERIFY(list);
            const auto separators = list->findChildren<QWidget*>("inboxSeparator");
            // Three entries have two gaps: no separator follows the last row.
            QCOMPARE(separators.size(), 2);
            const QImage card = shot(list);
            for (QWidget* separator : separators) {
                // The middle of the separator's top edge, in the list's coordinates and so in
                // those of the grabbed card.
                const QPoint at = separator->mapTo(list, QPoint(separator->width() / 2, 0));
                const QColor shown = card.pixelColor(at);
                // The pixel two rows higher is still the plain row background, so the expected
                // colour is worked out from what is really drawn there.
                const QColor expectedColour = over(Theme::colour("separator"), card.pixelColor(at.x(), at.y() - 2));
                // Each channel may be off by up to 3 for rounding: 228 against an expected 230
                // passes, 226 does not.
                for (auto [a, b] : {std::pair{shown.red(), expectedColour.red()},
                                    {shown.green(), expectedColour.green()},
                                    {shown.blue(), expectedColour.blue()}})
                    QVERIFY2(std::abs(a - b) <= 3, qPrintable(QString("separator in %1: %2, expected %3")
                                                                  .arg(look, shown.name(), expectedColour.name())));
            }
        }
        // The settings are shared with the next slot.
        settings.setSettingsTab("general");
    }

    // --dark: the first window is shown dark, the option holds while windows
    // come and go, and the user's own choice ends it.
    void launchOptionIsInForceBeforeTheFirstWindow() {
        Settings& settings = monitor_->settings();
        // Both the stored choice and the look in force are light, so a dark theme at the first
        // show can only come from the option.
        settings.setAppearance("light");
        AppAppearances::apply(AppAppearance::light);
        std::optional<Theme::Appearance> atFirstShow;
        struct ShowWatch : QObject {
            std::optional<Theme::Appearance>* seen;
            bool eventFilter(QObject* watched, QEvent* event) override {
                // Installed on the application, the filter sees the events of its objects before
                // they do. It records only the first Show of a MainWindow; later shows find the
                // value set and leave it alone.
                if (event->type() == QEvent::Show && qobject_cast<MainWindow*>(watched) && !*seen)
                    *seen = Theme::current();
                // False lets the event go on to its receiver.
                return false;
            }
        } watch;
        watch.seen = &atFirstShow;
        qApp->installEventFilter(&watch);
        {
            // The app lives only in this inner block, so it is gone before the filter is removed.
            const auto app = harness_->start({"tolvane", "--window", "processes", "--dark"});
            QVERIFY(app->launchTask()->finished());
            QCOMPARE(atFirstShow, std::optional(Theme::Appearance::dark));
            MainWindow& window = app->mainWindow();
            // Showing the window again must not fall back to the stored light look.
            window.hide();
            window.show();
            QCOMPARE(Theme::current(), Theme::Appearance::dark);
            QCOMPARE(settings.appearance(), QString("light")); // nothing stored
            // The stored value is "light" already, yet setting it again counts as the user's
            // choice and must end the forced dark look.
            settings.setAppearance("light");
            QCOMPARE(Theme::current(), Theme::Appearance::light);
            // The option must not come back with the next show either.
            window.hide();
            window.show();
            QCOMPARE(Theme::current(), Theme::Appearance::light);
        }
        qApp->removeEventFilter(&watch);
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(AppearanceSwitchTest)
#include "AppearanceSwitchTest.moc"
