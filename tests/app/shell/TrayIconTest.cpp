// The tray icon over a real Monitor whose readings come in as they do every
// second: readings that leave the ring, its colour and the tooltip as they
// were hand the tray no new icon (each new one is drawn and sent to the tray
// host), and each of those three changing is shown at the next reading.
#include "shell/MenuBarLabel.hpp"

#include "base/Format.hpp"
#include "services/Settings.hpp"
#include "support/ShellTestSupport.hpp"

#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

using namespace tolvane;

namespace {

using test::GiB;
constexpr uint64_t MiB = 1024 * 1024;

} // namespace

class TrayIconTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    std::unique_ptr<Monitor> monitor_;
    std::shared_ptr<SystemSnapshot> reading_ = std::make_shared<SystemSnapshot>(shelltest::reading(1'800'000'000));

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        auto sources = shelltest::sources(home_.path(), home_.filePath("Tolvane.conf"));
        sources.readSystem = [reading = reading_](std::optional<Disk>) { return std::optional(*reading); };
        monitor_ = std::make_unique<Monitor>(sources);
        monitor_->settings().setWelcomed(true);
        monitor_->settings().setMenuBarStyle(MenuBarStyle::ringOnly);
        QTRY_VERIFY(monitor_->system().has_value());
    }

    void cleanupTestCase() { monitor_.reset(); }

    void setOnlyWhenWhatItShowsChanges() {
        MenuBarLabel label(*monitor_);
        QSystemTrayIcon& tray = label.tray();
        const auto tick = [this] {
            QSignalSpy spy(monitor_.get(), &Monitor::systemChanged);
            monitor_->sampleSystem();
            QVERIFY(spy.count() > 0);
        };
        const qint64 first = tray.icon().cacheKey();
        QCOMPARE(tray.toolTip(), QString("Tolvane"));

        // Readings as alike as a quiet machine's: the same figures, then a few
        // MB more or less in use, a sliver of the ring the eye can't see.
        for (const int64_t drift : {0, 0, 0, 4, -3, 6, 0}) {
            reading_->memory.app = uint64_t(int64_t(6 * GiB) + drift * int64_t(MiB));
            tick();
            QCOMPARE(tray.icon().cacheKey(), first);
        }

        const auto swapTip = [this] {
            return "Tolvane · " + QString::fromStdString(Format::bytes(reading_->swap.used, 1));
        };
        const auto plain = [] { return QString("Tolvane"); };
        struct Case {
            const char* what;
            std::function<void()> change;
            bool newIcon;
            std::function<QString()> toolTip;
        };
        const std::vector<Case> cases = {
            {"a gigabyte more RAM in use: the ring grows", [this] { reading_->memory.app += GiB; }, true, plain},
            {"swap past its red line: the ring turns red",
             [this] {
                 reading_->swap = {16 * GiB, 10 * GiB};
             },
             true, plain},
            {"the style shows the swap in use: only the tooltip changes",
             [this] { monitor_->settings().setMenuBarStyle(MenuBarStyle::ringAndSwap); }, false, swapTip},
            {"a little more swap: the tooltip follows", [this] { reading_->swap.used += GiB; }, false, swapTip},
        };
        for (const Case& c : cases) {
            const qint64 before = tray.icon().cacheKey();
            c.change();
            tick();
            QVERIFY2((tray.icon().cacheKey() != before) == c.newIcon, c.what);
            QVERIFY2(tray.toolTip() == c.toolTip(), qPrintable(QStringLiteral("%1: %2").arg(c.what, tray.toolTip())));
            // The next readings alike again: nothing more is set.
            const qint64 after = tray.icon().cacheKey();
            tick();
            tick();
            QVERIFY2(tray.icon().cacheKey() == after, c.what);
        }
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(TrayIconTest)
#include "TrayIconTest.moc"
