// Process actions on real children: SIGTERM and SIGKILL through pinned
// identities, identities that no longer hold, blocked candidates, the
// simulator without its tool, window close requests on the X server (the test
// plays the window manager) and the bounded child-program runner.
#include "services/ProcessActions.hpp"

#include "TestSupport.hpp"

#include <QTest>

#include <xcb/xcb.h>

#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using namespace tolvane;
using test::ChildProcess;

namespace {

// Started and ended by itself, not by the time limit.
bool ran(const platform::Subprocess::Result& result) { return result.started && !result.timedOut; }

std::string commandName(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

char stateOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const auto end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() ? line[end + 2] : '?';
}

// The child's identity once it runs `name` (the program it was started for),
// so a signal never reaches the test's own code in the forked child.
ProcessIdentity identityOnce(ChildProcess& child, const std::string& name) {
    if (!test::waitUntil([&] { return commandName(child.pid()) == name; }, 10)) return {};
    const auto live = ProcessIdentity::read(child.pid());
    return live ? live->first : ProcessIdentity();
}

QuitCandidate candidate(QuitCandidate::QuitMethod method, std::optional<std::string> blocked = std::nullopt) {
    QuitCandidate c;
    c.id = "test";
    c.name = "test";
    c.quitMethod = std::move(method);
    c.blockedReason = std::move(blocked);
    return c;
}

QuitCandidate processes(std::vector<ProcessIdentity> identities) {
    return candidate(QuitCandidate::QuitMethod::processes(std::move(identities)));
}

QuitCandidate app(ProcessIdentity main, std::vector<ProcessIdentity> others = {}) {
    return candidate(QuitCandidate::QuitMethod::app(main, "test.desktop", std::move(others)));
}

// The signal that ended a reaped child, 0 when it exited.
int endSignal(ChildProcess& child) {
    const auto status = child.wait(0);
    return status && WIFSIGNALED(*status) ? WTERMSIG(*status) : 0;
}

// Ends a child that must still be alive with SIGUSR1, which no action sends:
// the signal that ended it then proves nothing else reached it first (a
// fatal signal sent earlier would have fixed its exit status).
int untouchedEnd(ChildProcess& child) {
    child.kill(SIGUSR1);
    child.wait(30);
    return endSignal(child);
}

// ---- The test as window manager ----

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

void sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

struct WindowManager {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t clientList = 0, wmCheck = 0, wmPid = 0, closeWindow = 0;
    std::vector<xcb_window_t> windows;

    explicit WindowManager(const char* display) {
        int screen = 0;
        c = xcb_connect(display, &screen);
        if (xcb_connection_has_error(c)) return;
        auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen; ++i) xcb_screen_next(&it);
        root = it.data->root;
        clientList = atom(c, "_NET_CLIENT_LIST");
        wmCheck = atom(c, "_NET_SUPPORTING_WM_CHECK");
        wmPid = atom(c, "_NET_WM_PID");
        closeWindow = atom(c, "_NET_CLOSE_WINDOW");
    }
    ~WindowManager() {
        // Other tests may share this display: leave its root as it was.
        xcb_delete_property(c, root, clientList);
        xcb_delete_property(c, root, wmCheck);
        for (const auto w : windows) xcb_destroy_window(c, w);
        sync(c);
        xcb_disconnect(c);
    }
    bool ok() const { return !xcb_connection_has_error(c); }

    xcb_window_t window() {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        windows.push_back(w);
        return w;
    }
    void setWindow(xcb_window_t on, xcb_atom_t property, xcb_window_t value) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, on, property, XCB_ATOM_WINDOW, 32, 1, &value);
    }
    xcb_window_t client(uint32_t pid, const std::string& machine) {
        const auto w = window();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, wmPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                            uint32_t(machine.size()), machine.data());
        return w;
    }
    void publishClients(const std::vector<xcb_window_t>& clients) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, clientList, XCB_ATOM_WINDOW, 32, uint32_t(clients.size()),
                            clients.data());
    }
    // What a window manager selects on the root; false when another client
    // already manages this display.
    bool manage(bool on) {
        const uint32_t mask =
            on ? XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY : XCB_EVENT_MASK_NO_EVENT;
        Reply<xcb_generic_error_t> error(
            xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask)), &std::free);
        return !error;
    }
    // The close requests received so far. Map and configure requests that
    // other clients of a shared display make meanwhile are granted as asked.
    std::vector<xcb_client_message_event_t> closeRequests() {
        sync(c);
        std::vector<xcb_client_message_event_t> out;
        while (xcb_generic_event_t* e = xcb_poll_for_queued_event(c)) {
            switch (e->response_type & 0x7f) {
            case XCB_CLIENT_MESSAGE: {
                const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                if (m->type == closeWindow) out.push_back(*m);
                break;
            }
            case XCB_MAP_REQUEST: xcb_map_window(c, reinterpret_cast<xcb_map_request_event_t*>(e)->window); break;
            case XCB_CONFIGURE_REQUEST: {
                const auto* r = reinterpret_cast<xcb_configure_request_event_t*>(e);
                const uint32_t values[] = {uint32_t(r->x),  uint32_t(r->y), r->width,     r->height,
                                           r->border_width, r->sibling,     r->stack_mode};
                uint32_t list[7];
                int n = 0;
                for (int bit = 0; bit < 7; ++bit)
                    if (r->value_mask & (1u << bit)) list[n++] = values[bit];
                xcb_configure_window(c, r->window, r->value_mask, list);
                break;
            }
            default: break;
            }
            std::free(e);
        }
        xcb_flush(c);
        return out;
    }
};

std::string hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

} // namespace

class ProcessActionsTest : public QObject {
    Q_OBJECT
    // A client of the test's own for its whole run: an X server without a
    // session resets when its last client leaves and refuses connections
    // meanwhile, which would fail the next case's connection.
    xcb_connection_t* keeper_ = nullptr;

  private Q_SLOTS:
    void initTestCase() {
        if (const char* display = std::getenv("DISPLAY"); display && *display) keeper_ = xcb_connect(display, nullptr);
    }
    void cleanupTestCase() {
        if (keeper_) xcb_disconnect(keeper_);
    }

    void processCandidateEndsOnSigterm() {
        ChildProcess child({"sleep", "60"});
        const auto c = processes({identityOnce(child, "sleep")});
        QVERIFY(ProcessActions::isRunning(c));
        ProcessActions::quitAll(c);
        // Not reaped yet: a process that has ended no longer counts even
        // while its parent has not collected it.
        QTRY_VERIFY(!ProcessActions::isRunning(c));
        QTRY_VERIFY(!child.running());
        QCOMPARE(endSignal(child), SIGTERM);
    }

    void ignoredSigtermNeedsForceQuit() {
        const test::ScopedEnv display("DISPLAY", std::nullopt); // the app case then falls back to SIGTERM
        for (const bool asApp : {false, true}) {
            // exec keeps the ignored disposition, so the signalled process is the one that ignores it.
            ChildProcess child({"sh", "-c", "trap '' TERM; exec sleep 60"});
            const auto identity = identityOnce(child, "sleep");
            const auto c = asApp ? app(identity) : processes({identity});
            ProcessActions::quitAll(c);
            QVERIFY(ProcessActions::isRunning(c));
            QVERIFY(child.running());
            ProcessActions::forceQuit(c);
            QTRY_VERIFY(!child.running());
            QCOMPARE(endSignal(child), SIGKILL);
            QVERIFY(!ProcessActions::isRunning(c));
        }
    }

    void identityThatNoLongerHoldsIsLeftAlone_data() {
        QTest::addColumn<bool>("otherUser");
        QTest::newRow("wrong start time") << false;
        QTest::newRow("another user") << true;
    }
    void identityThatNoLongerHoldsIsLeftAlone() {
        QFETCH(bool, otherUser);
        if (otherUser && ::getuid() != 0) QSKIP("starting another user's process needs root");
        std::vector<std::string> argv{"sleep", "60"};
        if (otherUser) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "sleep", "60"};
        ChildProcess child(argv);
        auto identity = identityOnce(child, "sleep");
        QVERIFY(identity.pid > 0);
        if (!otherUser) { // the pid as if reused since the candidate was built
            identity.seconds += 5;
            if (identity.ticks) *identity.ticks += 5 * uint64_t(::sysconf(_SC_CLK_TCK));
        }
        for (const auto& c : {processes({identity}), app(identity)}) {
            QVERIFY(!ProcessActions::isRunning(c));
            ProcessActions::quitAll(c);
            ProcessActions::forceQuit(c);
            QVERIFY(!ProcessActions::isRunning(c));
        }
        QCOMPARE(untouchedEnd(child), SIGUSR1);
    }

    // Before anything is sent, a quit tells a target with nothing left
    // running (reaped, a zombie, its pid another process's) from one it
    // stopped, and hasEnded answers the same beforehand.
    void aQuitTellsAnEndedTargetFromOneItStops_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("ended");
        for (const bool force : {false, true}) {
            const char* as = force ? " (force, as an app)" : " (processes)";
            QTest::newRow(qPrintable(QString("running") + as)) << "running" << force << false;
            QTest::newRow(qPrintable(QString("ended and reaped") + as)) << "reaped" << force << true;
            QTest::newRow(qPrintable(QString("zombie") + as)) << "zombie" << force << true;
            QTest::newRow(qPrintable(QString("pid now another process's") + as)) << "reused" << force << true;
            QTest::newRow(qPrintable(QString("one of two ended") + as)) << "one of two" << force << false;
        }
    }
    void aQuitTellsAnEndedTargetFromOneItStops() {
        QFETCH(QString, how);
        QFETCH(bool, force);
        QFETCH(bool, ended);
        const test::ScopedEnv display("DISPLAY", std::nullopt); // an app gets SIGTERM, no window request
        ChildProcess first({"sleep", "60"});
        ChildProcess second({"sleep", "60"});
        auto target = identityOnce(first, "sleep");
        const auto other = identityOnce(second, "sleep");
        QVERIFY(target.pid > 0 && other.pid > 0);
        if (how == "reaped" || how == "one of two") {
            first.kill(SIGKILL);
            QVERIFY(first.wait(10));
        } else if (how == "zombie") {
            first.kill(SIGKILL); // not collected: a zombie of this test
            QVERIFY(test::waitUntil([&] { return stateOf(first.pid()) == 'Z'; }, 10));
        } else if (how == "reused") {
            target.seconds += 5;
            if (target.ticks) *target.ticks += 5 * uint64_t(::sysconf(_SC_CLK_TCK));
        }
        std::vector<ProcessIdentity> identities{target};
        if (how == "one of two") identities.push_back(other);
        const auto c =
            force ? app(identities.front(), std::vector<ProcessIdentity>(identities.begin() + 1, identities.end()))
                  : processes(identities);
        QCOMPARE(ProcessActions::hasEnded(c), ended);
        const auto found = force ? ProcessActions::forceQuit(c) : ProcessActions::quitAll(c);
        QCOMPARE(found, ended ? ProcessActions::Found::ended : ProcessActions::Found::running);
        const int sent = force ? SIGKILL : SIGTERM;
        if (how == "running") {
            QTRY_VERIFY(!first.running());
            QCOMPARE(endSignal(first), sent);
        } else if (how == "reused") {
            QCOMPARE(untouchedEnd(first), SIGUSR1);
        }
        if (how == "one of two") {
            QTRY_VERIFY(!second.running());
            QCOMPARE(endSignal(second), sent);
        } else {
            QCOMPARE(untouchedEnd(second), SIGUSR1);
        }
    }

    void blockedCandidateIsLeftAloneYetAnswersRunning() {
        ChildProcess child({"sleep", "60"});
        const auto identity = identityOnce(child, "sleep");
        for (const auto& c : {candidate(QuitCandidate::QuitMethod::processes({identity}), "protected"),
                              candidate(QuitCandidate::QuitMethod::app(identity, "test.desktop", {}), "protected")}) {
            ProcessActions::quitAll(c);
            ProcessActions::forceQuit(c);
            QVERIFY(ProcessActions::isRunning(c));
        }
        QCOMPARE(untouchedEnd(child), SIGUSR1);
    }

    void everyInstanceOfAnAppIsQuit() {
        const test::ScopedEnv display("DISPLAY", std::nullopt);
        ChildProcess gone({"sleep", "60"});
        const auto goneIdentity = identityOnce(gone, "sleep");
        gone.kill(SIGKILL);
        QTRY_VERIFY(!gone.running());
        ChildProcess other({"sleep", "60"});
        const auto c = app(goneIdentity, {identityOnce(other, "sleep")});
        QVERIFY(ProcessActions::isRunning(c)); // the main instance has ended, another one runs
        ProcessActions::quitAll(c);
        QTRY_VERIFY(!other.running());
        QCOMPARE(endSignal(other), SIGTERM);
        QVERIFY(!ProcessActions::isRunning(c));

        const auto empty = processes({});
        ProcessActions::quitAll(empty);
        QVERIFY(!ProcessActions::isRunning(empty));
    }

    void simulatorWithoutItsToolNeverCountsAsQuit() {
        const test::ScopedEnv display("DISPLAY", std::nullopt);
        const auto none = candidate(QuitCandidate::QuitMethod::simulator(std::nullopt));
        ProcessActions::quitAll(none);
        ProcessActions::forceQuit(none);
        QVERIFY(ProcessActions::isRunning(none)); // the device list could not be read

        ChildProcess simulator({"sleep", "60"});
        const auto c = candidate(QuitCandidate::QuitMethod::simulator(identityOnce(simulator, "sleep")));
        ProcessActions::quitAll(c);
        QTRY_VERIFY(!simulator.running());
        QCOMPARE(endSignal(simulator), SIGTERM);
        QVERIFY(ProcessActions::isRunning(c));
    }

    // The test is the window manager of the shared X server: it publishes
    // the client list and selects what a window manager selects on the root.
    void appWindowsAreAskedToClose_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("windowAsked");
        QTest::newRow("window of the process") << "window" << true;
        QTest::newRow("no display") << "no display" << false;
        QTest::newRow("no window manager") << "no check window" << false;
        QTest::newRow("window manager gone") << "stale check window" << false;
        QTest::newRow("no window of the process") << "no window" << false;
    }
    void appWindowsAreAskedToClose() {
        QFETCH(QString, setup);
        QFETCH(bool, windowAsked);
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) QSKIP("needs an X server (xvfb-run -a)");
        WindowManager wm(display);
        QVERIFY(wm.ok());

        ChildProcess child({"sleep", "60"});
        const auto identity = identityOnce(child, "sleep");
        QVERIFY(identity.pid > 0);
        const auto check = wm.window();
        wm.setWindow(check, wm.wmCheck, check);
        if (setup != "no check window")
            wm.setWindow(wm.root, wm.wmCheck, setup == "stale check window" ? wm.window() : check);
        const auto ownPid = uint32_t(setup == "no window" ? identity.pid + 1 : identity.pid);
        const auto target = wm.client(ownPid, hostName());
        const auto remote = wm.client(uint32_t(identity.pid), "elsewhere.invalid");
        wm.publishClients({remote, target});
        if (!wm.manage(true)) QSKIP("another window manager runs on this display");
        {
            std::optional<test::ScopedEnv> noDisplay;
            if (setup == "no display") noDisplay.emplace("DISPLAY", std::nullopt);
            ProcessActions::quitAll(app(identity));
        }
        const auto requests = wm.closeRequests();
        wm.manage(false);
        wm.closeRequests();

        if (windowAsked) {
            QCOMPARE(requests.size(), size_t(1));
            QCOMPARE(requests[0].window, target);
            QCOMPARE(requests[0].format, uint8_t(32));
            QCOMPARE(requests[0].data.data32[0], uint32_t(XCB_CURRENT_TIME));
            QCOMPARE(requests[0].data.data32[1], 2u);
            QVERIFY(ProcessActions::isRunning(app(identity))); // it decides for itself
            QCOMPARE(untouchedEnd(child), SIGUSR1);
        } else {
            QVERIFY(requests.empty());
            QTRY_VERIFY(!child.running());
            QCOMPARE(endSignal(child), SIGTERM);
        }
    }

    void runCommandTellsRanFromCouldNotRunAndTimedOut() {
        const auto missing = ProcessActions::runCommand({"/nonexistent/tool", "x"});
        QVERIFY(!missing.started);
        QVERIFY(missing.output.empty());
        QVERIFY(!ProcessActions::runCommand({}).started);

        // Arguments pass as they are, with no shell in between; stderr is dropped.
        const auto echoed = ProcessActions::runCommand(
            {"/bin/sh", "-c", "printf '%s|' \"$0\" \"$1\"; echo oops >&2; exit 3", "a b", "$HOME;*"});
        QVERIFY(ran(echoed));
        QCOMPARE(echoed.exitCode, std::optional(3));
        QCOMPARE(echoed.output, std::string("a b|$HOME;*|"));

        const auto invalid = ProcessActions::runCommand({"/usr/bin/printf", "ok\\377\\300\\200x"});
        QVERIFY(ran(invalid));
        QCOMPARE(invalid.output, std::string("ok\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx"));

        // Much more output than a pipe holds is read to its end.
        const auto large = ProcessActions::runCommand({"/usr/bin/head", "-c", "1000000", "/dev/zero"});
        QVERIFY(ran(large));
        QCOMPARE(large.output.size(), size_t(1000000));

        // stdin is /dev/null: a reader of stdin ends at once.
        QVERIFY(ran(ProcessActions::runCommand({"/bin/cat"}, 30)));
    }

    void hangingChildIsEndedAndReaped() {
        const auto hung = ProcessActions::runCommand({"/bin/sh", "-c", "echo started; exec sleep 60"}, 0.5);
        QVERIFY(hung.timedOut);
        QCOMPARE(hung.output, std::string("started\n"));
        // No child of the test is left, not even unreaped.
        errno = 0;
        QCOMPARE(::waitpid(-1, nullptr, WNOHANG), pid_t(-1));
        QCOMPARE(errno, ECHILD);

        // What the child started is ended with it.
        const auto spawner = ProcessActions::runCommand({"/bin/sh", "-c", "sleep 60 & echo $!; wait"}, 0.5);
        QVERIFY(spawner.timedOut);
        const pid_t grandchild = pid_t(std::atoi(spawner.output.c_str()));
        QVERIFY(grandchild > 0);
        QTRY_VERIFY(commandName(grandchild) != "sleep" || stateOf(grandchild) == 'Z');

        // A negative or NaN time limit ends the child at once, never lets it run unbounded.
        for (const double none : {-1.0, std::nan("")}) {
            const auto ended = ProcessActions::runCommand({"/bin/sleep", "3"}, none);
            QVERIFY(ended.timedOut);
        }
        QCOMPARE(::waitpid(-1, nullptr, WNOHANG), pid_t(-1));

        // One that ignores SIGTERM is killed after the grace period.
        const auto stubborn = ProcessActions::runCommand({"/bin/sh", "-c", "trap '' TERM; exec sleep 60"}, 0.2);
        QVERIFY(stubborn.timedOut);
        QCOMPARE(::waitpid(-1, nullptr, WNOHANG), pid_t(-1));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(ProcessActionsTest)
#include "ProcessActionsTest.moc"
