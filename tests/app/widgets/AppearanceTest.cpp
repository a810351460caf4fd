// Appearance and accent: the fallbacks of the stored texts, what apply() puts
// into the application's palette, "system" following the desktop, and the
// themed root re-applying the stored choice when shown or changed.
#include "services/Settings.hpp"
#include "widgets/AccentChoice.hpp"
#include "widgets/AppAppearance.hpp"
#include "widgets/ThemedRoot.hpp"

#include <QApplication>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

using namespace tolvane;

namespace {
bool appIsDark() { return QApplication::palette().color(QPalette::Window).lightness() < 128; }
} // namespace

class AppearanceTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

  private Q_SLOTS:
    void storedTextsFallBack() {
        QCOMPARE(AppAppearances::fromStored("dark"), AppAppearance::dark);
        QCOMPARE(AppAppearances::fromStored("light"), AppAppearance::light);
        for (const char* other : {"auto", "", "Dark"})
            QCOMPARE(AppAppearances::fromStored(other), AppAppearance::system);
        QCOMPARE(AccentChoices::fromStored("pink"), AccentChoice::pink);
        for (const char* other : {"red", "", "Blue"}) QCOMPARE(AccentChoices::fromStored(other), AccentChoice::emerald);
        Settings settings(dir_.path() + "/a.conf");
        QCOMPARE(AccentChoices::current(settings), AccentChoice::emerald);
        QCOMPARE(AccentChoices::colour(AccentChoice::emerald), QColor::fromRgbF(0.08f, 0.72f, 0.50f));
        settings.setAccent("graphite");
        QCOMPARE(AccentChoices::current(settings), AccentChoice::graphite);
    }

    void applyForcesOrFollowsTheDesktop() {
        DesktopScheme::shared().setDark(false);
        AppAppearances::apply(AppAppearance::dark);
        QVERIFY(appIsDark());
        QCOMPARE(QApplication::style()->name().toLower(), QString("fusion"));
        // Back to system clears the forced choice rather than forcing light.
        AppAppearances::apply(AppAppearance::system);
        QVERIFY(!AppAppearances::forced());
        QVERIFY(!appIsDark());
        DesktopScheme::shared().setDark(true);
        QVERIFY(appIsDark());
        AppAppearances::apply(AppAppearance::light); // forced light ignores the desktop
        DesktopScheme::shared().setDark(false);
        DesktopScheme::shared().setDark(true);
        QVERIFY(!appIsDark());
        DesktopScheme::shared().setDark(false);
        AppAppearances::apply(AppAppearance::system);
    }

    void themedRootAppliesTheStoredChoice() {
        Settings settings(dir_.path() + "/b.conf");
        settings.setAppearance("dark");
        QWidget root;
        int rebuilds = 0;
        new ThemedRoot(root, settings, [&] { ++rebuilds; });
        root.show();
        QVERIFY(appIsDark());
        // A launch option forces light; it holds until the stored choice is applied again.
        AppAppearances::apply(AppAppearance::light);
        QVERIFY(!appIsDark());
        root.hide();
        root.show();
        QVERIFY(appIsDark());
        settings.setAppearance("system");
        QVERIFY(!AppAppearances::forced());
        QCOMPARE(rebuilds, 0); // the appearance does not rebuild
        settings.setAccent("blue");
        QCOMPARE(rebuilds, 1);
        QCOMPARE(root.palette().color(QPalette::Highlight), AccentChoices::colour(AccentChoice::blue));
        settings.setAccent("nonsense");
        QCOMPARE(root.palette().color(QPalette::Highlight), AccentChoices::colour(AccentChoice::emerald));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(AppearanceTest)
#include "AppearanceTest.moc"
