// The popover as users meet it, with a critical disk alert in its strip and
// head (the state whose letters reach furthest above and below the line):
// the picture that the capture option writes is, pixel for pixel, the popover
// shown from the tray, every text in it whole, in both languages and both
// appearances; the first picture is taken before any window of this process
// exists, as in a run that only takes the picture. On a screen too short for
// it (1280 × 1024 at twice the scale, in a second run of this program) the
// popover is no taller than the screen, its footer is whole and in view, and
// the part above it scrolls to its end.
#include "popover/PopoverView.hpp"

#include "popover/PopoverContent.hpp"
#include "services/AppLanguage.hpp"
#include "shell/LaunchTask.hpp"
#include "widgets/AppAppearance.hpp"
#include "widgets/Theme.hpp"
#include "widgets/ThemedRoot.hpp"
#include "support/GlyphCheck.hpp"
#include "support/Settle.hpp"
#include "support/ShellTestSupport.hpp"
#include "support/TwiceTheScale.hpp"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace tolvane;
using tolvane::pagestest::settle;

namespace {

using test::GiB;

// The shown popover drawn as the capture draws its picture: at twice the
// scale, on the window background.
QImage drawn(QWidget& popover) {
    QImage image(popover.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Theme::colour("windowBackground"));
    QPainter painter(&image);
    popover.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

class PopoverPictureTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    std::unique_ptr<Monitor> monitor_;

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QDir().mkpath(TOLVANE_BINARY_DIR "/screens");
        AppLanguage::install(*QCoreApplication::instance(), Language::vietnamese);
        auto sources = shelltest::fullDiskSources(home_.path(), home_.filePath("Tolvane.conf"));
        // Four rows of top apps, one with marks below its letters.
        sources.analyse = [](std::optional<pid_t>, TimePoint at) {
            ProcessSnapshot snapshot;
            snapshot.timestamp = at;
            const auto group = [](WorkCategory category, std::vector<std::pair<const char*, uint64_t>> items) {
                GroupUsage g;
                g.group = category;
                for (const auto& [name, footprint] : items) {
                    ItemUsage i;
                    i.group = category;
                    i.name = name;
                    i.footprint = footprint;
                    g.items.push_back(i);
                    g.footprint += footprint;
                }
                return g;
            };
            snapshot.groups = {group(WorkCategory::browsers, {{"Firefox", 3 * GiB}}),
                               group(WorkCategory::chat, {{"Slack", 2 * GiB}}),
                               group(WorkCategory::system, {{"Xorg", GiB}, {"Trình quản lý tệp", GiB / 2}})};
            return snapshot;
        };
        monitor_ = std::make_unique<Monitor>(sources);
        monitor_->settings().setWelcomed(true);
        QTRY_VERIFY(monitor_->system().has_value());
        QCOMPARE(monitor_->levels().at(Metric::disk), Level::critical);
        // Once the first processes are read the advice speaks of the disk: the
        // popover stays as it is from then on.
        QTRY_VERIFY(monitor_->advice().actionTitle);
        shelltest::addDiskAlert();
    }

    void cleanupTestCase() {
        ThemedRoot::holdForLaunch(std::nullopt);
        AppAppearances::apply(AppAppearance::system);
        monitor_.reset();
    }

    void thePictureIsTheShownPopover() {
        if (apptest::atTwiceTheScale()) QSKIP("this run checks the short screen");
        for (const Language language : {Language::vietnamese, Language::english}) {
            AppLanguage::install(*QCoreApplication::instance(), language);
            for (const AppAppearance appearance : {AppAppearance::light, AppAppearance::dark}) {
                const QString what = QStringLiteral("%1, %2").arg(language == Language::english ? "en" : "vi",
                                                                  appearance == AppAppearance::dark ? "dark" : "light");
                const QString name = QStringLiteral(TOLVANE_BINARY_DIR "/screens/popover-picture-%1-%2.png")
                                         .arg(language == Language::english ? "en" : "vi",
                                              appearance == AppAppearance::dark ? "dark" : "light");
                ThemedRoot::holdForLaunch(appearance);
                ThemedRoot::applyForShow(monitor_->settings());
                // What the popover shows may move on while it opens (a new
                // reading): the first picture is held to it only when nothing did.
                std::vector<std::unique_ptr<QSignalSpy>> changes;
                for (auto signal : {&Monitor::systemChanged, &Monitor::processesChanged, &Monitor::historyChanged,
                                    &Monitor::levelsChanged, &Monitor::candidatesChanged, &Monitor::suggestionsChanged})
                    changes.push_back(std::make_unique<QSignalSpy>(monitor_.get(), signal));
                QVERIFY(LaunchTask::capturePopover(*monitor_, name));
                const QImage first = QImage(name).convertToFormat(QImage::Format_ARGB32_Premultiplied);
                QVERIFY(!first.isNull());

                PopoverView popover(*monitor_, [] {});
                popover.toggle(QRect());
                QTRY_VERIFY(popover.isVisible());
                settle(&popover);
                const QStringList cut = glyphcheck::cutLetters(&popover);
                QVERIFY2(cut.isEmpty(), qPrintable(what + ": " + cut.join("; ")));
                // Taken and drawn with no event in between: the same state.
                QVERIFY(LaunchTask::capturePopover(*monitor_, name));
                const QImage shown = drawn(popover);
                const QImage picture = QImage(name).convertToFormat(QImage::Format_ARGB32_Premultiplied);
                const bool moved =
                    std::any_of(changes.begin(), changes.end(), [](const auto& spy) { return spy->count() > 0; });
                if (!moved) QVERIFY2(first == picture, qPrintable(what + ": the first picture differs from the next"));
                shown.save(QStringLiteral(TOLVANE_BINARY_DIR "/screens/popover-shown-%1-%2.png")
                               .arg(language == Language::english ? "en" : "vi",
                                    appearance == AppAppearance::dark ? "dark" : "light"));
                QVERIFY2(picture.size() == popover.size() * 2,
                         qPrintable(QStringLiteral("%1: picture %2×%3, popover %4×%5 at twice the scale")
                                        .arg(what)
                                        .arg(picture.width())
                                        .arg(picture.height())
                                        .arg(popover.width() * 2)
                                        .arg(popover.height() * 2)));
                QVERIFY2(shown == picture, qPrintable(what + ": the picture differs from the shown popover"));
                popover.hide();
            }
        }
        AppLanguage::install(*QCoreApplication::instance(), Language::vietnamese);
    }

    void fitsAShortScreen() {
        if (!apptest::atTwiceTheScale()) {
            // 1280 × 1024 at twice the scale: 512 px, short of the popover's height.
            const auto run = apptest::runAtTwiceTheScale("PopoverPictureTest", "fitsAShortScreen", 120000);
            QVERIFY(run.finished);
            QVERIFY2(run.passed, "the run at twice the scale failed (its output is above)");
            return;
        }
        ThemedRoot::holdForLaunch(AppAppearance::light);
        // The popover's whole height, as its picture has it, is more than the screen gives.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QString whole = home_.filePath("whole.png");
        QVERIFY(LaunchTask::capturePopover(*monitor_, whole));
        QVERIFY2(QImage(whole).height() / 2 > screen.height(),
                 qPrintable(QStringLiteral("%1 px on %2 px").arg(QImage(whole).height() / 2).arg(screen.height())));
        PopoverView popover(*monitor_, [] {});
        popover.toggle(QRect());
        QTRY_VERIFY(popover.isVisible());
        settle(&popover);
        popover.grab().save(TOLVANE_BINARY_DIR "/screens/popover-short-screen.png");
        QVERIFY2(popover.height() <= screen.height(),
                 qPrintable(QStringLiteral("%1 px tall on %2 px").arg(popover.height()).arg(screen.height())));
        QVERIFY(screen.contains(popover.geometry()));

        // The footer: whole, inside the popover and outside what scrolls.
        auto* scroll = popover.findChild<QScrollArea*>("popoverScroll");
        QVERIFY(scroll);
        for (const char* name : {"popoverOpen", "popoverAbout", "popoverSettings", "popoverQuit"}) {
            auto* button = popover.findChild<QToolButton*>(name);
            QVERIFY2(button && button->isVisible(), name);
            QVERIFY2(popover.rect().contains(QRect(button->mapTo(&popover, QPoint()), button->size())), name);
            QVERIFY2(!scroll->isAncestorOf(button), name);
        }
        const QStringList cut = glyphcheck::cutLetters(&popover);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));

        // The rest scrolls, down to the last of the top apps.
        QScrollBar* bar = scroll->verticalScrollBar();
        QVERIFY(bar->isVisible());
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QList<QWidget*> rows = popover.findChildren<QWidget*>("popoverTopRow");
        rows.removeIf([&popover](QWidget* row) { return !row->isVisibleTo(&popover); });
        QCOMPARE(rows.size(), 4);
        QWidget* last = rows.last();
        QVERIFY(last);
        const QRect inView(last->mapTo(scroll->viewport(), QPoint()), last->size());
        QVERIFY2(scroll->viewport()->rect().contains(inView), qPrintable(QStringLiteral("%1,%2 %3×%4")
                                                                             .arg(inView.x())
                                                                             .arg(inView.y())
                                                                             .arg(inView.width())
                                                                             .arg(inView.height())));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(PopoverPictureTest)
#include "PopoverPictureTest.moc"
