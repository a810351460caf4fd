// The settings page over a Monitor with a temporary settings file: the stored
// tab, the language rows and the relaunch failure, the login switch against a
// temporary autostart folder, the look and notifications controls writing
// their keys at once, the thresholds steppers and reset, and pictures of every
// tab in both appearances.
#include "support/ShellTestSupport.hpp"
#include "platform/LoginItem.hpp"
#include "services/Settings.hpp"
#include "services/MCPSetupController.hpp"
#include "settings/AgentAccessSettings.hpp"
#include "settings/LookTab.hpp"
#include "widgets/PickerRow.hpp"
#include "widgets/SegmentedControl.hpp"
#include "settings/SettingsPage.hpp"
#include "widgets/SwitchButton.hpp"
#include "settings/ThresholdsTab.hpp"
#include "widgets/ToggleRow.hpp"
#include "widgets/AppAppearance.hpp"
#include "widgets/ThemedRoot.hpp"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tolvane;

// The cases share one Monitor over a settings file in a temporary home. Each builds a page, clicks
// a control or writes a key, then reads the result back from Settings, the Monitor or the widgets.
// Qt Test runs the slots in the order they are declared, and that matters here: the cases on cards
// and thresholds expect that no system reading has arrived, and pictures, which lets one in, comes
// last. A case that changes a key or the environment puts it back for the next one.
class SettingsPageTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    // Built in initTestCase rather than here, because the environment must point at the temporary
    // home first.
    std::unique_ptr<Monitor> monitor_;
    // The system reading arrives only once a test lets it.
    static inline bool sampled_ = false;

    Settings& settings() { return monitor_->settings(); }
    // The page has no parent, so the returned pointer is its sole owner. Calling this again stands
    // for reopening the settings: the new page starts from whatever is stored at that moment.
    std::unique_ptr<SettingsPage> page(MCPSetupController* controller = nullptr) {
        return std::make_unique<SettingsPage>(*monitor_, nullptr, controller);
    }
    // Worked out from the environment at each call, so the path follows XDG_CONFIG_HOME. Call it
    // after initTestCase, or it names the real user's autostart folder.
    static QString entryFile() {
        return QString::fromStdString(platform::LoginItem::entryPath(platform::LoginItem::Environment::current()));
    }
    // Picks a row as a user would. QComboBox does not emit activated when the index is set from
    // code, so the signal is sent by hand. The enum's value doubles as the row index, so the
    // choices and the rows must stay in the same order.
    static void pickLanguage(SettingsPage& p, AppLanguage::Choice choice) {
        auto* combo = p.findChild<PickerRow*>("languageRow")->popUp();
        combo->setCurrentIndex(static_cast<int>(choice));
        Q_EMIT combo->activated(static_cast<int>(choice));
    }
    // The limit and button names repeat from scale to scale, so the search narrows in three steps:
    // scale, then limit, then button. A wrong name gives a null pointer in the chain and a crash,
    // not a failed check.
    static QAbstractButton* stepper(SettingsPage& p, const char* scale, const char* limit, const char* button) {
        return p.findChild<QWidget*>(scale)->findChild<QWidget*>(limit)->findChild<QToolButton*>(button);
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        // Both variables are set before the Monitor exists, so the settings and the login entry
        // stay inside the temporary folder.
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_.path() + "/config").toUtf8());
        Monitor::Sources s = shelltest::sources(home_.path(), home_.path() + "/Tolvane.conf");
        // Returning nothing keeps monitor_->system() empty until sampled_ is set; the disk
        // argument is ignored.
        s.readSystem = [](std::optional<Disk>) {
            return sampled_ ? std::optional<SystemSnapshot>(shelltest::reading(1'800'000'000)) : std::nullopt;
        };
        monitor_ = std::make_unique<Monitor>(s);
    }
    // Released here, while the temporary folder that holds its settings file still exists.
    void cleanupTestCase() { monitor_.reset(); }

    void storedTab() {
        // A stored name that matches no tab falls back to general, the first segment.
        settings().setSettingsTab("bogus");
        auto p = page();
        QCOMPARE(p->tab(), SettingsTab::general);
        auto* picker = p->findChild<SegmentedControl*>("settingsTabs");
        QCOMPARE(picker->currentIndex(), 0);
        QCOMPARE(picker->segment(3)->text(), QString("Ngưỡng"));
        picker->segment(3)->click();
        QCOMPARE(settings().settingsTab(), QString("thresholds"));
        // The page is never shown, so isVisible would be false for both tabs. isVisibleTo asks
        // whether the tab would show if the page did.
        QVERIFY(p->tabContent(SettingsTab::thresholds)->isVisibleTo(p.get()));
        QVERIFY(!p->tabContent(SettingsTab::general)->isVisibleTo(p.get()));
        // The click stored "thresholds", so a second page opens there without being told.
        auto again = page();
        QCOMPARE(again->tab(), SettingsTab::thresholds);
        QCOMPARE(again->findChild<SegmentedControl*>("settingsTabs")->currentIndex(), 3);
        settings().setSettingsTab("general");
    }

    void languageRows() {
        // No stored language is the automatic choice, which is what the page then takes as its
        // starting point.
        settings().setLanguage(std::nullopt);
        auto p = page();
        auto* relaunchRow = p->findChild<QWidget*>("relaunchRow");
        QVERIFY(!relaunchRow->isVisibleTo(p.get()));
        pickLanguage(*p, AppLanguage::Choice::en);
        QCOMPARE(AppLanguage::current(settings()), AppLanguage::Choice::en);
        // Reads the key under its raw name, past the Settings class, to pin the stored form: a
        // list holding one language code.
        QSettings raw(settings().fileName(), QSettings::IniFormat);
        QCOMPARE(raw.value("AppleLanguages").toStringList(), QStringList{"en"});
        QVERIFY(relaunchRow->isVisibleTo(p.get()));

        // A page made after the choice starts from it: nothing to reopen for.
        QVERIFY(!page()->findChild<QWidget*>("relaunchRow")->isVisibleTo(p.get()));

        // Going back to the choice the page started with hides the row again, since a relaunch
        // would change nothing. Automatic removes the key instead of storing an empty list.
        pickLanguage(*p, AppLanguage::Choice::automatic);
        QSettings after(settings().fileName(), QSettings::IniFormat);
        QVERIFY(!after.contains("AppleLanguages"));
        QVERIFY(!relaunchRow->isVisibleTo(p.get()));
    }

    // The relaunch callback returns the reason for a failure as text. The page has to show it
    // after its own prefix and leave the app running.
    void failedRelaunchKeepsRunning() {
        settings().setLanguage(std::nullopt);
        // Each page reopens the app through what its own window handed it.
        auto p = std::make_unique<SettingsPage>(*monitor_, nullptr, nullptr, [] {
            // A shell path that does not exist makes the real relaunch code fail, so no second
            // copy of the app starts.
            return AppLanguage::relaunch(QCoreApplication::applicationFilePath(), QCoreApplication::applicationPid(),
                                         "/nonexistent/sh");
        });
        int othersAsked = 0;
        // This second page has a relaunch of its own that counts its calls, to show that a click
        // on one page does not reach the other's callback.
        auto other = std::make_unique<SettingsPage>(*monitor_, nullptr, nullptr, [&othersAsked] {
            ++othersAsked;
            return std::optional<QString>("khác");
        });
        pickLanguage(*p, AppLanguage::Choice::vi);
        pickLanguage(*other, AppLanguage::Choice::vi);
        QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
        p->findChild<QPushButton*>("relaunchButton")->click();
        auto* error = p->findChild<QLabel*>("relaunchError");
        QVERIFY(error->isVisibleTo(p.get()));
        QVERIFY2(error->text().startsWith("Không mở lại được: "), qPrintable(error->text()));
        // Longer than the bare prefix, so a reason really was added after it.
        QVERIFY(error->text().size() > QString("Không mở lại được: ").size());
        // Lets events queued by the click be handled before the quit signal is counted.
        QCoreApplication::processEvents();
        QCOMPARE(quitting.count(), 0);
        QCOMPARE(othersAsked, 0);
        other->findChild<QPushButton*>("relaunchButton")->click();
        QCOMPARE(othersAsked, 1);
        QCOMPARE(other->findChild<QLabel*>("relaunchError")->text(), QString("Không mở lại được: khác"));
        QCOMPARE(quitting.count(), 0);
        settings().setLanguage(std::nullopt);
    }

    void loginSwitch() {
        const QString file = entryFile();
        // Clears any entry left behind, so the switch starts off.
        QFile::remove(file);
        auto p = page();
        auto* row = p->findChild<ToggleRow*>("launchAtLoginRow");
        QVERIFY(!row->isOn());
        row->switchButton()->click();
        QVERIFY(QFileInfo::exists(file));
        QVERIFY(platform::LoginItem::enabled());
        QVERIFY(!p->findChild<QLabel*>("launchAtLoginError")->isVisibleTo(p.get()));

        // Entering the page while registered shows it on and writes nothing.
        const QDateTime written = QFileInfo(file).lastModified();
        QFile before(file);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray contents = before.readAll();
        {
            // Moves the file's time back a minute. If opening a page rewrote the entry, the time
            // would jump to now, even where the two writes fall too close together to tell apart.
            // ReadWrite is used because WriteOnly would empty the file, and the inner block closes
            // it before the next page is made.
            QFile touch(file);
            QVERIFY(touch.open(QIODevice::ReadWrite));
            QVERIFY(touch.setFileTime(written.addSecs(-60), QFileDevice::FileModificationTime));
        }
        auto again = page();
        QVERIFY(again->findChild<ToggleRow*>("launchAtLoginRow")->isOn());
        QCOMPARE(QFileInfo(file).lastModified(), written.addSecs(-60));
        QFile afterEntry(file);
        QVERIFY(afterEntry.open(QIODevice::ReadOnly));
        QCOMPARE(afterEntry.readAll(), contents);

        // The first page's row is still on, so this click turns it off, which deletes the entry
        // instead of marking it disabled.
        row->switchButton()->click();
        QVERIFY(!row->isOn());
        QVERIFY(!QFileInfo::exists(file));
    }

    void loginSwitchFailure() {
        // A regular file where the autostart folder belongs: refused even as root.
        const QString config = home_.path() + "/blocked";
        QDir().mkpath(config);
        QFile blocker(config + "/autostart");
        // Opening for writing creates the empty file that stands in the folder's place.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        auto p = page();
        auto* row = p->findChild<ToggleRow*>("launchAtLoginRow");
        row->switchButton()->click();
        auto* error = p->findChild<QLabel*>("launchAtLoginError");
        QVERIFY(error->isVisibleTo(p.get()));
        QVERIFY2(error->text().startsWith("Không đổi được: "), qPrintable(error->text()));
        // The switch falls back to off, so it shows the real state and not the one asked for.
        QVERIFY(!row->isOn());
        QVERIFY(QFileInfo(config + "/autostart").isFile());
        // Hidden files are listed too, so a half-written entry left in the folder would be
        // noticed.
        QCOMPARE(QDir(config).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList{"autostart"});
        qputenv("XDG_CONFIG_HOME", (home_.path() + "/config").toUtf8());
    }

    void lookWritesAndRetints() {
        QWidget root;
        auto* layout = new QVBoxLayout(&root);
        auto p = std::make_unique<SettingsPage>(*monitor_);
        // Adding the page to the layout makes root its Qt parent while the unique_ptr still owns
        // it. The last two lines of the case take it out again, leaving one owner.
        layout->addWidget(p.get());
        ThemedRoot themed(root, settings(), [] {});
        themed.applyStoredAppearance();

        p->findChild<QAbstractButton*>("accentSwatch_blue")->click();
        QCOMPARE(settings().accent(), QString("blue"));
        QVERIFY(p->findChild<QAbstractButton*>("accentSwatch_blue")->isChecked());
        QVERIFY(!p->findChild<QAbstractButton*>("accentSwatch_emerald")->isChecked());

        auto* appearance = p->findChild<PickerRow*>("appearanceRow")->segmented();
        appearance->segment(2)->click();
        QCOMPARE(settings().appearance(), QString("dark"));
        // The forced appearance may follow the stored key a little later, so this waits for it;
        // the current theme is checked after that.
        QTRY_COMPARE(AppAppearances::forced(), std::optional<Theme::Appearance>(Theme::Appearance::dark));
        QCOMPARE(Theme::current(), Theme::Appearance::dark);

        settings().setAccent("red"); // names no accent: no swatch marked
        for (AccentChoice c : AccentChoices::all())
            QVERIFY(!p->findChild<QAbstractButton*>("accentSwatch_" + AccentChoices::rawValue(c))->isChecked());
        settings().setAccent("emerald");
        settings().setAppearance("system");
        // The forced appearance belongs to the whole process and would outlast this case, so it is
        // set back directly as well as in the settings.
        AppAppearances::apply(AppAppearance::system);
        layout->removeWidget(p.get());
        p->setParent(nullptr);
    }

    void menuBarCardsBeforeFirstSample() {
        // The figures below hold while there is no reading. An earlier case that let one in would
        // fail here, not at a puzzling number.
        QVERIFY(!monitor_->system());
        auto p = page();
        auto card = [&](const char* name) { return p->findChild<MenuBarCard*>(name); };
        // With nothing measured the cards still show example figures, written with the decimal
        // comma of Vietnamese. The ring-only card has no chip text.
        QCOMPARE(card("menuBarOption_ringAndSwap")->chipText(), QString("8,8 GB"));
        QCOMPARE(card("menuBarOption_ringOnly")->chipText(), QString());
        QCOMPARE(card("menuBarOption_ringAndRAM")->chipText(), QString("82 %"));
        QCOMPARE(card("menuBarOption_ringOnly")->ringRatio(), 0.7);

        // One click has to reach the Monitor, the stored key and the marks on the cards, and the
        // earlier card must lose its mark.
        card("menuBarOption_ringOnly")->click();
        QCOMPARE(monitor_->menuBarStyle(), MenuBarStyle::ringOnly);
        QCOMPARE(settings().menuBarStyle(), MenuBarStyle::ringOnly);
        QVERIFY(card("menuBarOption_ringOnly")->selected());
        QVERIFY(!card("menuBarOption_ringAndSwap")->selected());
        settings().setMenuBarStyle(MenuBarStyle::ringAndSwap);
    }

    void notificationsSwitch() {
        settings().setSendNotifications(true);
        auto p = page();
        auto* row = p->findChild<ToggleRow*>("sendNotificationsRow");
        QVERIFY(row->isOn());
        row->switchButton()->click();
        QVERIFY(!monitor_->sendNotifications());
        QVERIFY(!settings().sendNotifications());
        settings().setSendNotifications(true);
        // The key was changed from outside the page, and the open row follows without being
        // rebuilt.
        QVERIFY(row->isOn());
    }

    void thresholdSteps() {
        Thresholds t;
        t.swapYellowGB = 3;
        t.load5Red = 64; // above the load scale's 48
        settings().setThresholds(t);
        // The spy starts after the thresholds are stored, so a thresholds change it records before
        // the page is checked would come from building the page.
        QSignalSpy writes(&settings(), &Settings::changed);
        auto p = page();
        QVERIFY(!writes.contains(QVariantList{QVariant::fromValue(Settings::Key::thresholds)}));
        auto* loadRed = p->findChild<QWidget*>("scale_load5")->findChild<QWidget*>("redLimit");
        QVERIFY(loadRed->findChild<QLabel*>()); // the dot
        bool shown64 = false;
        // The row holds several labels, the dot among them, so the text is looked for in each.
        for (QLabel* l : loadRed->findChildren<QLabel*>()) shown64 |= l->text() == "64";
        QVERIFY(shown64);
        // Showing a value beyond the scale must not clamp what is stored: 64 stays 64 in both
        // places, although the scale ends at 48.
        QCOMPARE(settings().thresholds().load5Red, 64.0);
        QCOMPARE(monitor_->thresholds().load5Red, 64.0);

        auto* swapBar = p->findChild<QWidget*>("scale_swap")->findChild<ScaleBar*>("scaleBar");
        QCOMPARE(swapBar->shownYellow(), 3.0);
        // One step of 1 GB takes the limit from 3 to 4.
        stepper(*p, "scale_swap", "yellowLimit", "stepperUp")->click();
        QCOMPARE(monitor_->thresholds().swapYellowGB, 4.0);
        QCOMPARE(settings().thresholds().swapYellowGB, 4.0);
        // The yellow edge slides to the new limit rather than jumping.
        QVERIFY(swapBar->shownYellow() < 4.0);
        QTRY_COMPARE(swapBar->shownYellow(), 4.0);

        // The load note names 8 cores before the first sample; no present value yet.
        QVERIFY(p->findChild<QWidget*>("scale_load5")->findChild<QLabel*>("scaleNote")->text().contains("8 nhân"));
        QVERIFY(p->findChild<QWidget*>("scale_swap")->findChild<QLabel*>("scaleCurrent")->isHidden());
        // Sessions are counted from the processes, not the system reading, so this scale has a
        // present value already.
        QVERIFY(!p->findChild<QWidget*>("scale_sessions")->findChild<QLabel*>("scaleCurrent")->isHidden());

        // Sessions at the top of its scale: "+" is disabled, "−" steps to a whole number.
        Thresholds s = monitor_->thresholds();
        // 30 is the top of the sessions scale, and one step down gives 29.
        s.sessionsRed = 30;
        settings().setThresholds(s);
        QVERIFY(!stepper(*p, "scale_sessions", "redLimit", "stepperUp")->isEnabled());
        stepper(*p, "scale_sessions", "redLimit", "stepperDown")->click();
        QCOMPARE(monitor_->thresholds().sessionsRed, 29);

        // Reset goes back to the limits of the Monitor's profile, which need not equal a default
        // Thresholds.
        p->findChild<QPushButton*>("resetThresholds")->click();
        QCOMPARE(monitor_->thresholds(), monitor_->profile().thresholds);
        QCOMPARE(settings().thresholds(), monitor_->profile().thresholds);
    }

    void idleStepper() {
        Thresholds t = monitor_->thresholds();
        // 240 minutes is the top of the idle range, so "+" is off. The step is 5, so one click
        // down gives 235.
        t.idleMinutes = 240;
        settings().setThresholds(t);
        auto p = page();
        QCOMPARE(p->findChild<QLabel*>("idleValue")->text(), QString("240 phút"));
        auto* idle = p->findChild<QWidget*>("idleStepper");
        QVERIFY(!idle->findChild<QToolButton*>("stepperUp")->isEnabled());
        idle->findChild<QToolButton*>("stepperDown")->click();
        QCOMPARE(monitor_->thresholds().idleMinutes, 235.0);
        QCOMPARE(p->findChild<QLabel*>("idleValue")->text(), QString("235 phút"));
        settings().setThresholds(monitor_->profile().thresholds);
    }

    void agentsTabHoldsTheAccessSettings() {
        auto p = page();
        QVERIFY(qobject_cast<AgentAccessSettings*>(p->tabContent(SettingsTab::agents)));
    }

    void pictures() {
        QDir().mkpath(TOLVANE_BINARY_DIR "/screens");
        // With a reading, so the scales show their markers and the cards real figures.
        sampled_ = true;
        // The reading may arrive after the call returns, hence the wait on the next line.
        monitor_->sampleSystem();
        QTRY_VERIFY(monitor_->system().has_value());
        // The agents tab with the real access settings, over clients found in
        // the temporary home (Claude Code on PATH, a Cursor folder).
        QDir(home_.path()).mkpath(".cursor");
        // An empty folder given as the system root keeps the machine's own files out of the
        // pictures.
        QTemporaryDir systemRoot;
        MCPSetupController::Options options;
        options.probe = MCPProbe::fake(home_.path().toStdString(), {{"claude", "/usr/local/bin/claude"}});
        options.systemRoot = systemRoot.path().toStdString();
        // The server found and the server expected are the same path, so the two agree in the
        // pictures.
        options.server = [] { return std::optional<QString>("/usr/libexec/tolvane/tolvane-mcp"); };
        options.expectedServer = [] { return QString("/usr/libexec/tolvane/tolvane-mcp"); };
        // Declared outside the loop, so it outlives the pages that are handed a pointer to it.
        MCPSetupController controller(options);
        controller.scan();
        QTRY_VERIFY(controller.isScanned());
        for (SettingsTab tab : SettingsTabs::all) {
            // A page picks its tab when it is built, so the key is stored first.
            settings().setSettingsTab(SettingsTabs::rawValue(tab));
            for (auto [appearance, suffix] :
                 {std::pair{AppAppearance::light, "-light.png"}, std::pair{AppAppearance::dark, "-dark.png"}}) {
                // Applied before the page is made, so it is built in the right colours from the
                // start.
                AppAppearances::apply(appearance);
                auto p = page(&controller);
                p->resize(760, 720);
                p->show();
                // Lets the pending layout and show events run, so the grab catches the finished
                // page. The picture is saved and not compared with anything.
                QCoreApplication::processEvents();
                const QString file =
                    QString(TOLVANE_BINARY_DIR) + "/screens/settings-" + SettingsTabs::rawValue(tab) + suffix;
                QVERIFY(p->grab().save(file));
            }
        }
        AppAppearances::apply(AppAppearance::system);
        settings().setSettingsTab("general");
    }
};

#include "support/AppTestMain.hpp"
// The .moc include after this is needed because the Q_OBJECT class is declared in a .cpp file.
TOLVANE_TEST_MAIN(SettingsPageTest)
#include "SettingsPageTest.moc"
