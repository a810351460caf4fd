// A Monitor over a temporary HOME with fixed readings and no real process
// analysis, for the shell's widget tests, and the whole app started over one.
#pragma once

#include "monitor/Monitor.hpp"
#include "services/Inbox.hpp"
#include "services/Notifier.hpp"
#include "services/Settings.hpp"
#include "shell/LaunchTask.hpp"
#include "shell/TolvaneApp.hpp"
#include "ByteSizes.hpp"

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace tolvane::shelltest {

using test::GiB;

inline SystemSnapshot reading(TimePoint at) {
    SystemSnapshot s;
    s.timestamp = at;
    s.memory.total = 16 * GiB;
    s.memory.app = 6 * GiB;
    s.memory.wired = 2 * GiB;
    s.swap = {4 * GiB, 1 * GiB};
    s.disk.total = 500 * GiB;
    s.disk.free = 200 * GiB;
    s.load = {1, 1, 1};
    s.coreCount = 8;
    return s;
}

// The same machine with its disk nearly full (12 GB of 512 GB free): a
// critical disk alert.
inline SystemSnapshot fullDisk(TimePoint at) {
    SystemSnapshot s = reading(at);
    s.disk.total = 512 * GiB;
    s.disk.free = 12 * GiB;
    return s;
}

// Call once per process before any Monitor or Inbox exists: HOME becomes `home`.
inline Monitor::Sources sources(const QString& home, const QString& settingsFile) {
    Monitor::Sources s = Monitor::Sources::live();
    s.home = home;
    s.settingsFile = settingsFile;
    s.clock = [] { return TimePoint(1'800'000'000); };
    s.readSystem = [](std::optional<Disk>) { return std::optional<SystemSnapshot>(reading(1'800'000'000)); };
    s.readCounters = [] { return std::optional<VMCounters>(); };
    s.readDisk = [] { return Disk{}; };
    s.analyse = [](std::optional<pid_t>, TimePoint at) {
        ProcessSnapshot snapshot;
        snapshot.timestamp = at;
        return snapshot;
    };
    s.frontmost = [] { return std::optional<pid_t>(); };
    s.readBackgroundItems = [] { return std::vector<BackgroundItem>{}; };
    s.mainLag = [] { return 0.0; };
    s.hubChecks = HubChecks{[](const ProcessIdentity&) { return true; },
                            [](const ProcessIdentity&) { return std::vector<std::string>{}; }};
    s.watchSleep = false;
    return s;
}

// The same sources over the machine with its disk nearly full, and the
// critical alert that leaves in the inbox (call `addDiskAlert` once the
// Monitor exists).
inline Monitor::Sources fullDiskSources(const QString& home, const QString& settingsFile) {
    Monitor::Sources s = sources(home, settingsFile);
    s.readSystem = [](std::optional<Disk>) { return std::optional(fullDisk(1'800'000'000)); };
    s.readDisk = [] { return Disk{512 * GiB, 12 * GiB}; };
    return s;
}
inline void addDiskAlert() {
    Inbox::shared().add(Level::critical, Notifier::alertTitleText(Metric::disk, Level::critical),
                        Notifier::message(Metric::disk, fullDisk(1'800'000'000), 0, {}), Page::disk, Metric::disk,
                        false);
}

// The tray app's world for the tests that start it: a temporary HOME, a
// Monitor over `sources` whose welcome has been seen, and no session bus, so
// that a tray host or another app a parallel test put on a shared bus can't
// change what a start opens. Make one per test class, before any Monitor.
struct AppHarness {
    QTemporaryDir home;
    std::unique_ptr<Monitor> monitor;

    AppHarness() {
        qputenv("HOME", home.path().toUtf8());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("TOLVANE_SHELL_TRACE");
        monitor = std::make_unique<Monitor>(sources(home.path(), home.filePath("Tolvane.conf")));
        monitor->settings().setWelcomed(true);
    }

    // The app started with `arguments` (the program first), given until its
    // launch steps have run; the caller checks `launchTask()->finished()`.
    std::unique_ptr<TolvaneApp> start(const QStringList& arguments = {"tolvane"}) {
        auto app = std::make_unique<TolvaneApp>(*monitor, arguments);
        (void)QTest::qWaitFor([&app] { return app->launchTask()->finished(); });
        return app;
    }
};

inline QuitCandidate candidate(const std::string& id, const std::string& name) {
    QuitCandidate c;
    c.id = id;
    c.name = name;
    return c;
}

} // namespace tolvane::shelltest
