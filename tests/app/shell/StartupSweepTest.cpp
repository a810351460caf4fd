// The app's start over a HOME where writers were killed mid-write: their old
// temporaries in the data folders and Qt's in the settings folder are gone
// once the app is up; a fresh one (a writer at work) and everything else stay.
#include "support/ShellTestSupport.hpp"

#include "base/Files.hpp"
#include "services/Settings.hpp"
#include "shell/TolvaneApp.hpp"

#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace tolvane;

class StartupSweepTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    std::unique_ptr<Monitor> monitor_;

    std::string plant(const QString& relative, bool old) {
        const std::string path = home_.filePath(relative).toStdString();
        Files::ensureDirectory(Files::parent(path));
        if (!Files::writeAtomically(path, "{")) return {};
        if (old) {
            const time_t twoHoursAgo = ::time(nullptr) - 7200;
            const timespec times[2] = {{twoHoursAgo, 0}, {twoHoursAgo, 0}};
            ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        }
        return path;
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("TOLVANE_MEASUREMENTS_DIR");
        qunsetenv("TOLVANE_AGENTS_DIR");
        monitor_ =
            std::make_unique<Monitor>(shelltest::sources(home_.path(), home_.path() + "/.config/Tolvane/Tolvane.conf"));
    }

    void theStartRemovesStaleTemporariesOfItsFoldersOnly() {
        const QString data = ".local/share/Tolvane/";
        const std::vector<std::string> stale = {
            plant(data + "hardware.json.tmp-4242-17-0", true),
            plant(data + "measurements/2026-03-01.csv.tmp-4242-17-1", true),
            plant(data + "agents/state.json.tmp-4242-17-2", true),
            plant(data + "blackbox/2026-03-01.tsv.tmp-4242-17-3", true),
            plant(".config/Tolvane/Tolvane.conf.Ab3xY9", true),
        };
        const std::vector<std::string> kept = {
            plant(data + "inbox.json.tmp-4242-17-4", false),     // a writer at work
            plant(".config/Tolvane/Tolvane.conf.q1W2e3", false), // Qt saving right now
            plant(data + "notes.txt", true),
            plant(".config/Tolvane/Tolvane.conf.lck", true),
            plant(".cache/x.json.tmp-4242-17-5", true), // not our folder
        };
        for (const auto& path : stale) QVERIFY(Files::exists(path));
        monitor_->settings().setWelcomed(true);
        TolvaneApp app(*monitor_, {"tolvane"});
        for (const auto& path : stale) QVERIFY2(!Files::exists(path), path.c_str());
        for (const auto& path : kept) QVERIFY2(Files::exists(path), path.c_str());
        QTRY_VERIFY(app.launchTask()->finished());
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(StartupSweepTest)
#include "StartupSweepTest.moc"
