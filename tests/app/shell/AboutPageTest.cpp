// The product facts with their fallbacks, the About dialog's credits, the
// About page's actions and the menu item, the summary wrapped in full, with
// pictures of page and dialog.
#include "support/ShellTestSupport.hpp"

#include "shell/AboutPage.hpp"
#include "widgets/Product.hpp"
#include "services/Settings.hpp"
#include "widgets/AppAppearance.hpp"
#include "shell/MainWindow.hpp"
#include "widgets/PageContainer.hpp"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

using namespace tolvane;

// One Monitor over a temporary home serves all the slots, which Qt Test runs in the order they are
// declared, so a setting or page chosen in one slot is still in force in the next. The early slots
// read Product's shared facts and a bare AboutPage. The last slot opens a MainWindow, presses its
// buttons and menu action, and measures rendered pixels. Facts and appearance are process-wide, so
// a slot that changes them has to put them back at its end.
class AboutPageTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    // Released in cleanupTestCase, while home_, the folder its settings file is in, still exists.
    std::unique_ptr<Monitor> monitor_;

    QString fact(QWidget& page, int index) { return page.findChildren<QLabel*>("aboutFactValue").at(index)->text(); }

  private Q_SLOTS:
    void initTestCase() {
        monitor_ = std::make_unique<Monitor>(shelltest::sources(home_.path(), home_.filePath("settings.json")));
    }
    void cleanupTestCase() { monitor_.reset(); }

    void creditsHaveThreeBreaksAndEndWithTheLink() {
        const QString credits = Product::credits();
        QCOMPARE(credits.count("<br>"), 3);
        // The credits are rich text, so the summary is compared in its escaped form; a raw "&" or
        // "<" in it would not match.
        QVERIFY(credits.startsWith(Product::summary().toHtmlEscaped() + "<br>Miễn phí 100%.<br>"));
        QVERIFY(credits.endsWith(">tolvane.example</a>"));
        QCOMPARE(Product::websiteHost(), QString("tolvane.example"));
        QCOMPARE(Product::companyHost(), QString("ferrundel.example"));
    }

    void factsFallBack() {
        // A copy by value, because facts() gives access to the shared state that is overwritten
        // below.
        const Product::Facts kept = Product::facts();
        // With "dev" already in place before the facts are emptied, the fallback check below would
        // prove nothing.
        QVERIFY(!Product::versionString().isEmpty() && Product::versionString() != "dev");
        Product::facts() = {};
        QCOMPARE(Product::versionString(), QString("dev"));
        QCOMPARE(Product::buildNumber(), QString("0"));
        QCOMPARE(Product::copyright(), Product::defaultCopyright());
        QVERIFY(!Product::logo());
        // A path to a file that does not exist must count as no logo, just like an empty path.
        Product::facts().logoFile = home_.filePath("missing.png");
        QVERIFY(!Product::logo());

        // Built while the facts are empty, so its labels have to come from the fallbacks: "dev"
        // and "0" give "Phiên bản dev (build 0)".
        AboutPage page(*monitor_);
        QCOMPARE(page.findChild<QLabel*>("aboutVersion")->text(), QString("Phiên bản dev (build 0)"));
        QCOMPARE(fact(page, 3), Product::defaultCopyright());
        QVERIFY(page.findChild<QLabel*>("aboutMakerLink")->text().contains("ferrundel.example"));
        QVERIFY(!page.findChild<QLabel*>("aboutLogo"));
        Product::facts() = kept;
    }

    void factValuesSelectableLabelsNot() {
        AboutPage page(*monitor_);
        const auto values = page.findChildren<QLabel*>("aboutFactValue");
        QCOMPARE(values.size(), 7);
        QCOMPARE(values[0]->text(), QString("Ferrundel"));
        for (QLabel* value : values) QVERIFY(value->textInteractionFlags() & Qt::TextSelectableByMouse);
        for (QWidget* line : page.findChildren<QWidget*>("aboutFact")) {
            // Children are listed in the order they were added, so this takes the fact's name to
            // be added before its value.
            auto* label = line->findChildren<QLabel*>().first();
            QVERIFY(!(label->textInteractionFlags() & Qt::TextSelectableByMouse));
        }
        QVERIFY(page.findChild<QWidget*>("machineSummaryRow")); // the machine in one line
    }

    void welcomeAgainAndPanelAndMenuItem() {
        monitor_->settings().setWelcomed(true);
        // Chosen before the window is built, as the buttons looked up below belong to the About
        // page.
        monitor_->setPage(Page::about);
        MainWindow window(*monitor_);
        window.resize(980, 680);
        window.show();
        QPushButton* again = nullptr;
        // The lookup is repeated on each try, so the page may be built some time after show().
        QTRY_VERIFY((again = window.findChild<QPushButton*>("aboutWelcome")));
        again->click();
        QVERIFY(monitor_->showWelcome());
        monitor_->setShowWelcome(false);
        // Asking for the welcome again must not clear the stored flag.
        QVERIFY(monitor_->settings().welcomed());

        // The summary wraps fully: its label is as tall as its text needs at its width.
        auto* summary = window.findChild<QLabel*>("aboutSummary");
        QTRY_VERIFY(summary->isVisible() && summary->width() > 0);
        // Shows that the text really needs a second line, or the height check below would say
        // nothing about wrapping. With a line spacing of 20 the limit is 30: one line of 20 fails,
        // two lines of 40 pass.
        QVERIFY(summary->heightForWidth(summary->width()) > summary->fontMetrics().lineSpacing() * 3 / 2);
        QTRY_VERIFY(summary->height() >= summary->heightForWidth(summary->width()));

        pictures(window, "about");
        auto* container = window.findChild<PageContainer*>();
        container->verticalScrollBar()->setValue(container->verticalScrollBar()->maximum());
        pictures(window, "about-end");

        window.findChild<QPushButton*>("aboutPanelButton")->click();
        QDialog* panel = nullptr;
        // The dialog is looked for among the top-level widgets by name. The lambda runs anew on
        // each try and gives null until the dialog is visible; qobject_cast passes that null on,
        // so the wait continues.
        QTRY_VERIFY((panel = qobject_cast<QDialog*>(QApplication::topLevelWidgets().size() ? [] {
                         for (QWidget* w : QApplication::topLevelWidgets())
                             if (w->objectName() == "aboutPanel" && w->isVisible()) return w;
                         return static_cast<QWidget*>(nullptr);
                     }() : nullptr)));
        QCOMPARE(panel->findChild<QLabel*>("aboutPanelCredits")->text(), Product::credits());
        pictures(*panel, "about-dialog");
        // Its text follows a switch of appearance made while it is open: in
        // dark its letters are lighter than the dialog, in light darker.
        auto* credits = panel->findChild<QLabel*>("aboutPanelCredits");
        // Judges the drawn pixels, not the palette. The label's top-left pixel is taken as the
        // ground, and the largest lightness difference in the wanted direction must exceed 80 of
        // 255. In dark, ground 40 and letters 230 give 190 and pass; letters left at 20 give -20,
        // so furthest stays 0 and the check fails.
        const auto standsOut = [&](AppAppearance appearance) {
            const QImage image = panel->grab().toImage();
            // Positions in the widget are logical while the image is in device pixels: at a ratio
            // of 2, a label at (20, 100) starts at (40, 200).
            const QRect area(credits->mapTo(panel, QPoint(0, 0)) * image.devicePixelRatio(),
                             credits->size() * image.devicePixelRatio());
            const int ground = image.pixelColor(area.topLeft()).lightness();
            int furthest = 0; // how far the letters' lightness goes the way they should
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const int away = image.pixelColor(x, y).lightness() - ground;
                    furthest = std::max(furthest, appearance == AppAppearance::dark ? away : -away);
                }
            return furthest > 80;
        };
        // Dark comes first because pictures() left light in force, so both rounds are real
        // switches and the last one ends in light.
        for (auto appearance : {AppAppearance::dark, AppAppearance::light}) {
            AppAppearances::apply(appearance);
            QTRY_VERIFY2(standsOut(appearance), appearance == AppAppearance::dark ? "dark" : "light");
        }
        // The menu item opens the same dialog, not a second one.
        auto* item = window.findChild<QAction*>("aboutAction");
        QVERIFY(item->isEnabled());
        item->trigger();
        int open = 0;
        // Hidden dialogs count too, so a second one would be noticed even before it is shown.
        for (QWidget* w : QApplication::topLevelWidgets()) open += w->objectName() == "aboutPanel" ? 1 : 0;
        QCOMPARE(open, 1);
        panel->close();
    }

  private:
    // Events are processed after each switch so that the widgets have the new palette before they
    // are grabbed. A failing QVERIFY leaves only this helper, not the slot that called it.
    void pictures(QWidget& widget, const QString& name) {
        QDir().mkpath(TOLVANE_BINARY_DIR "/screens");
        for (auto appearance : {AppAppearance::light, AppAppearance::dark}) {
            AppAppearances::apply(appearance);
            QCoreApplication::processEvents();
            const QString suffix = appearance == AppAppearance::light ? "-light.png" : "-dark.png";
            QVERIFY(widget.grab().save(TOLVANE_BINARY_DIR "/screens/" + name + suffix));
        }
        // Later steps count on starting from light.
        AppAppearances::apply(AppAppearance::light);
        QCoreApplication::processEvents();
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(AboutPageTest)
#include "AboutPageTest.moc"
