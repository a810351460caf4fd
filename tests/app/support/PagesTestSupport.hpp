// A Monitor over a temporary HOME for the health pages' tests: fixed system
// readings, a process snapshot the test sets (its apps become candidates),
// quits that only note what they were asked, and helpers for candidates and
// screenshots.
#pragma once

#include "support/ShellTestSupport.hpp"

#include "widgets/AppAppearance.hpp"
#include "ByteSizes.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

#include <memory>

namespace tolvane::pagestest {

using shelltest::GiB;
using test::MiB;
inline constexpr TimePoint start = 1'800'000'000;

struct Harness {
    QTemporaryDir home;
    std::shared_ptr<ProcessSnapshot> snapshot = std::make_shared<ProcessSnapshot>();
    std::shared_ptr<SystemSnapshot> system = std::make_shared<SystemSnapshot>(shelltest::reading(start));
    std::shared_ptr<TimePoint> clock = std::make_shared<TimePoint>(start);
    std::shared_ptr<std::vector<std::string>> quits = std::make_shared<std::vector<std::string>>();
    // While set, a quit leaves the candidate running ("not quit").
    std::shared_ptr<bool> stubborn = std::make_shared<bool>(false);
    std::unique_ptr<Monitor> monitor;

    // `live` keeps the real quit operations.
    void make(bool live = false, std::function<void(Monitor::Sources&)> adjust = {}) {
        qputenv("HOME", home.path().toUtf8());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        auto s = shelltest::sources(home.path(), home.path() + "/Tolvane.conf");
        auto snap = snapshot;
        auto sys = system;
        auto c = clock;
        s.clock = [c] { return *c; };
        s.readSystem = [sys, c](std::optional<Disk>) {
            SystemSnapshot r = *sys;
            r.timestamp = *c;
            return std::optional<SystemSnapshot>(r);
        };
        s.analyse = [snap](std::optional<pid_t>, TimePoint at) {
            ProcessSnapshot p = *snap;
            p.timestamp = at;
            return p;
        };
        if (!live) {
            auto q = quits;
            // Runs on a pool thread: noted on the GUI thread.
            s.quit = [q](const QuitCandidate& c) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [q, id = c.id] { q->push_back(id); }, Qt::QueuedConnection);
                return ProcessActions::Found::running;
            };
            s.forceQuit = [](const QuitCandidate&) { return ProcessActions::Found::running; };
            // The candidates' identities are made up: none of them has ended.
            s.hasEnded = [](const QuitCandidate&) { return false; };
            auto st = stubborn;
            s.isRunning = [st](const QuitCandidate&) { return bool(*st); };
            s.readMemory = [] { return std::optional<MemoryReading>(); };
            s.quitCheckInterval = 0.01;
            s.forceQuitWait = 0.01;
            s.remeasureDelay = 0.05;
        }
        if (adjust) adjust(s);
        monitor = std::make_unique<Monitor>(s);
        // The start-up analysis first, so that later requests are not folded into it.
        QTRY_VERIFY_WITH_TIMEOUT(monitor->processesAge().has_value(), 60000); // slow under a sanitizer and load
    }

    // Analyse again (one second later) and wait until the candidates follow.
    void analyse() {
        *clock += 1;
        monitor->sampleProcesses();
        const auto stamp = *clock;
        QTRY_VERIFY_WITH_TIMEOUT(monitor->processes().timestamp == stamp, 60000);
    }
};

// An application over `footprint` bytes, last active `idleFor` seconds ago.
inline AppUsage app(const std::string& name, uint64_t footprint, double cpu, double idleFor,
                    std::optional<std::string> bundleId = {}) {
    AppUsage a;
    a.app.pid = 1000 + int32_t(name.size()) * 7 + int32_t(footprint % 97);
    a.app.name = name;
    a.app.bundlePath = "/opt/" + name;
    a.app.bundleId = bundleId;
    a.footprint = footprint;
    a.cpu = cpu;
    a.processCount = 3;
    a.startDate = start - 100000;
    a.lastActive = start - idleFor;
    a.identity = ProcessIdentity(a.app.pid, 1, 0);
    return a;
}

inline QuitCandidate processCandidate(const std::string& id, const std::string& name, uint64_t footprint) {
    QuitCandidate c = shelltest::candidate(id, name);
    c.footprint = footprint;
    c.group = WorkCategory::otherDev;
    c.note = "Chạy từ Terminal.";
    return c;
}

// Grabs `widget` in both appearances to build/screens/<name>-light.png and -dark.png.
inline bool pictures(QWidget& widget, const QString& name) {
    QDir().mkpath(TOLVANE_BINARY_DIR "/screens");
    bool ok = true;
    for (auto [appearance, suffix] :
         {std::pair{AppAppearance::light, "-light.png"}, std::pair{AppAppearance::dark, "-dark.png"}}) {
        AppAppearances::apply(appearance);
        // The palette change, then the rebuild it schedules.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ok = widget.grab().save(QString(TOLVANE_BINARY_DIR) + "/screens/" + name + suffix) && ok;
    }
    AppAppearances::apply(AppAppearance::system);
    QCoreApplication::processEvents();
    return ok;
}

template <typename T> T* find(QWidget& root, const char* name) { return root.findChild<T*>(QString::fromLatin1(name)); }

// The shown one of a rebuilt page's widgets (replaced sections wait hidden for deletion).
template <typename T> T* shown(QWidget& root, const char* name) {
    for (T* w : root.findChildren<T*>(QString::fromLatin1(name)))
        if (w->isVisibleTo(&root)) return w;
    return nullptr;
}

} // namespace tolvane::pagestest
