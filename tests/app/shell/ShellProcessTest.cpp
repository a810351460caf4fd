// The real `tolvane` under the X server with a private session bus per case:
// the tray registers with a tray host (also one that starts later), a start
// without one shows the main window, a second start hands its options to the
// running app and ends, a popover picture run stays apart, and a click on a
// notification opens the free-RAM page. The app reports what it shows through
// its TOLVANE_SHELL_TRACE file.
#include "services/AppLanguage.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <memory>

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Calls `each` with every mapped top-level window of `pid` (the test's X
// server runs no window manager, so the windows are the root's own children)
// and returns how many there were.
int forWindowsOf(qint64 pid, const std::function<void(xcb_connection_t*, xcb_window_t root, xcb_window_t)>& each) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return 0;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t wmPid = atom(c, "_NET_WM_PID");
    int found = 0;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
    const xcb_window_t* children = tree ? xcb_query_tree_children(tree.get()) : nullptr;
    for (int i = 0; tree && i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t w = children[i];
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr), &std::free);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        Reply<xcb_get_property_reply_t> owner(
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, wmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr), &std::free);
        if (!owner || xcb_get_property_value_length(owner.get()) != 4 ||
            *static_cast<const uint32_t*>(xcb_get_property_value(owner.get())) != uint32_t(pid))
            continue;
        each(c, root, w);
        ++found;
    }
    xcb_flush(c);
    xcb_disconnect(c);
    return found;
}

// Sends WM_DELETE_WINDOW to every window of `pid`, as a window manager's
// close button does. Returns how many were asked.
int closeWindowsOf(qint64 pid) {
    return forWindowsOf(pid, [](xcb_connection_t* c, xcb_window_t, xcb_window_t w) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = w;
        event.type = atom(c, "WM_PROTOCOLS");
        event.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    });
}

// The key code the server maps to `keysym` without a modifier, 0 when none.
xcb_keycode_t keycodeOf(xcb_connection_t* c, xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> map(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count)), nullptr),
        &std::free);
    if (!map) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    for (int i = 0; i < count; ++i)
        if (syms[i * map->keysyms_per_keycode] == keysym) return xcb_keycode_t(setup->min_keycode + i);
    return 0;
}

// Presses and releases Ctrl with `keysym` in every window of `pid`, as the
// keyboard would in the focused window. Returns how many windows got it.
int pressCtrlKeyIn(qint64 pid, xcb_keysym_t keysym) {
    return forWindowsOf(pid, [keysym](xcb_connection_t* c, xcb_window_t root, xcb_window_t w) {
        for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
            xcb_key_press_event_t event{};
            event.response_type = type;
            event.detail = keycodeOf(c, keysym);
            event.time = XCB_CURRENT_TIME;
            event.root = root;
            event.event = w;
            event.child = XCB_NONE;
            event.same_screen = 1;
            event.state = XCB_MOD_MASK_CONTROL;
            xcb_send_event(c, 0, w, type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                           reinterpret_cast<const char*>(&event));
        }
    });
}

QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// One private bus with the stand-in services a case asks for, and a HOME.
struct Session {
    QTemporaryDir home;
    QProcess bus;
    QProcess notifications;
    QProcess tray;
    QString address;

    ~Session() {
        for (QProcess* p : {&tray, &notifications, &bus}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->kill();
            p->waitForFinished(5000);
        }
    }

    QString path(const QString& name) const { return home.path() + "/" + name; }

    bool startDriver(QProcess& p, const char* name, const QString& log) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", address);
        p.setProcessEnvironment(env);
        p.start(QString(TOLVANE_TEST_DRIVERS) + "/" + name, {log});
        return p.waitForStarted() && p.waitForReadyRead(10000) && p.readLine().trimmed() == "ready";
    }
    bool startTray() { return startDriver(tray, "FakeTray", path("tray.log")); }

    bool start(bool withTray, bool welcomed) {
        bus.start(QStandardPaths::findExecutable("dbus-daemon"), {"--session", "--print-address=1", "--nofork"});
        if (!bus.waitForStarted() || !bus.waitForReadyRead(10000)) return false;
        address = QString::fromUtf8(bus.readLine()).trimmed();
        if (!startDriver(notifications, "FakeNotifications", path("notify.jsonl"))) return false;
        if (withTray && !startTray()) return false;
        if (welcomed) {
            QDir().mkpath(path(".config/Tolvane"));
            QFile conf(path(".config/Tolvane/Tolvane.conf"));
            if (!conf.open(QIODevice::WriteOnly)) return false;
            conf.write("[General]\ndaChao=true\n");
        }
        return true;
    }

    QProcessEnvironment environment(const QString& platform = "xcb") const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.remove("TOLVANE_MEASUREMENTS_DIR");
        env.remove("TOLVANE_AGENTS_DIR");
        env.remove("XDG_CONFIG_HOME");
        env.remove("XDG_DATA_HOME");
        env.insert("QT_QPA_PLATFORM", platform);
        env.insert("LANGUAGE", "vi");
        env.insert("DBUS_SESSION_BUS_ADDRESS", address);
        env.insert("TOLVANE_SHELL_TRACE", path("trace.log"));
        return env;
    }

    void launch(QProcess& app, const QStringList& arguments, const QString& platform = "xcb") {
        app.setProcessEnvironment(environment(platform));
        app.start(TOLVANE_APP_BINARY, arguments);
    }

    QStringList trace() const { return readAll(path("trace.log")).split('\n', Qt::SkipEmptyParts); }

    // A later start of the app: it must hand over and end on its own, with 0.
    bool startAgain(const QStringList& arguments) {
        QProcess again;
        launch(again, arguments);
        return again.waitForStarted() && again.waitForFinished(5000) && again.exitStatus() == QProcess::NormalExit &&
               again.exitCode() == 0;
    }
};

void stop(QProcess& app) {
    ::kill(pid_t(app.processId()), SIGTERM);
    app.waitForFinished(20000);
}

} // namespace

class ShellProcessTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) QSKIP("needs an X server (xvfb-run)");
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) QSKIP("dbus-daemon is not installed");
    }

    void trayRegistersWithTheTrayHost() {
        Session s;
        QVERIFY(s.start(true, true));
        QProcess app;
        s.launch(app, {});
        QVERIFY(app.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(readAll(s.path("tray.log")).startsWith("register "), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(s.trace().contains("tray"), 5000);
        // Welcomed and no options: no window.
        QVERIFY(!s.trace().join('\n').contains("visible"));
        stop(app);
    }

    // With no tray host a start shows the window; after it was closed the app
    // goes on, and starting it again brings the window back on the page asked.
    void withoutATrayHostEveryStartShowsTheWindow() {
        Session s;
        QVERIFY(s.start(false, true));
        QProcess app;
        s.launch(app, {});
        QVERIFY(app.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(s.trace().contains("main-window overview visible"), 20000);
        // Asked again until the app reports it: a request that comes while the
        // window is still being mapped may be lost. (The first "hidden" is the
        // report before the window was first shown.)
        const auto closed = [&] { return s.trace().filter("main-window overview hidden").size() == 2; };
        QElapsedTimer waited;
        waited.start();
        while (!closed() && waited.elapsed() < 20000) {
            closeWindowsOf(app.processId());
            QTest::qWait(250);
        }
        QVERIFY(closed());
        QVERIFY(s.startAgain({"--window", "processes"}));
        QTRY_VERIFY_WITH_TIMEOUT(s.trace().contains("main-window processes visible"), 10000);
        QCOMPARE(app.state(), QProcess::Running);
        QVERIFY(!s.trace().contains("tray"));
        stop(app);
    }

    // Under a tray host a start opens nothing; a second start opens the window.
    void aSecondStartOpensTheRunningAppsWindow() {
        Session s;
        QVERIFY(s.start(true, true));
        QProcess app;
        s.launch(app, {});
        QVERIFY(app.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(s.trace().contains("tray"), 20000);
        QVERIFY(s.startAgain({}));
        QTRY_VERIFY_WITH_TIMEOUT(s.trace().contains("main-window overview visible"), 10000);
        QCOMPARE(app.state(), QProcess::Running);
        // A popover picture run takes no part: it neither hands over nor stays.
        QProcess picture;
        s.launch(picture, {"--capture-popover", s.path("p.png")}, "offscreen");
        QVERIFY(picture.waitForFinished(60000));
        QCOMPARE(picture.exitCode(), 0);
        QVERIFY(QFile::exists(s.path("p.png")));
        QCOMPARE(s.trace().filter("visible").size(), 1);
        stop(app);
    }

    // "Mở lại" after a language change: the copy started once this one has
    // ended, with the page that was open, shows it, under a tray host too.
    void aRelaunchShowsTheWindowThatWasOpen() {
        Session s;
        QVERIFY(s.start(true, true));
        QProcess app;
        s.launch(app, {"--window", "settings"});
        QVERIFY(app.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(s.trace().contains("main-window settings visible"), 20000);
        {
            // The relaunch hands the new copy this process's environment.
            const QProcessEnvironment env = s.environment();
            std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved;
            QStringList keys = env.keys() + QProcessEnvironment::systemEnvironment().keys();
            keys.removeDuplicates();
            for (const QString& key : keys) {
                const QByteArray name = key.toLocal8Bit();
                saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
                env.contains(key) ? qputenv(name, env.value(key).toLocal8Bit()) : qunsetenv(name);
            }
            const auto relaunched = tolvane::AppLanguage::relaunch(TOLVANE_APP_BINARY, app.processId(), "/bin/sh",
                                                                   {"--window", "settings"});
            for (const auto& [name, value] : saved) value ? qputenv(name, *value) : qunsetenv(name);
            QCOMPARE(relaunched, std::nullopt);
        }
        stop(app);
        QTRY_COMPARE_WITH_TIMEOUT(s.trace().filter("main-window settings visible").size(), 2, 30000);
        // The new copy owns the session's name; ending it ends the case.
        QDBusConnection bus = QDBusConnection::connectToBus(s.address, "relaunch-check");
        const uint pid = bus.interface()->servicePid("io.tolvane.Tolvane").value();
        QDBusConnection::disconnectFromBus("relaunch-check");
        QVERIFY(pid != 0 && qint64(pid) != app.processId());
        ::kill(pid_t(pid), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(pid), 0) != 0, 20000);
    }

    void aTrayHostThatStartsLaterGetsTheIcon() {
        Session s;
        QVERIFY(s.start(false, true));
        QProcess app;
        s.launch(app, {});
        QVERIFY(app.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(s.trace().contains("main-window overview visible"), 20000);
        QVERIFY(!s.trace().contains("tray"));
        QVERIFY(s.startTray());
        QTRY_VERIFY_WITH_TIMEOUT(readAll(s.path("tray.log")).startsWith("register "), 20000);
        QVERIFY(s.trace().contains("tray"));
        stop(app);
    }

    void windowOptionOpensTheWindowWithoutATrayHost() {
        Session s;
        QVERIFY(s.start(false, true));
        QProcess app;
        s.launch(app, {"--window", "memory"});
        QVERIFY(app.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(s.trace().contains("main-window memory visible"), 20000);
        QVERIFY(!s.trace().contains("tray"));
        stop(app);
    }

    // Without a tray there is no popover to quit from: the window's own
    // "Thoát Tolvane" (Ctrl+Q) ends the app, through the normal quit path.
    void ctrlQInTheWindowQuitsWithoutATrayHost() {
        Session s;
        QVERIFY(s.start(false, true));
        QProcess app;
        s.launch(app, {});
        QVERIFY(app.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(s.trace().contains("main-window overview visible"), 20000);
        QVERIFY(!s.trace().contains("tray"));
        QElapsedTimer quitting;
        quitting.start();
        // Pressed again until the app ends: a press that comes while the
        // window is still being mapped and activated may be lost.
        while (app.state() != QProcess::NotRunning && quitting.elapsed() < 20000) {
            pressCtrlKeyIn(app.processId(), 'q');
            app.waitForFinished(500);
        }
        QCOMPARE(app.state(), QProcess::NotRunning);
        qInfo("ended %lld ms after the first Ctrl+Q", qint64(quitting.elapsed()));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
    }

    void aNotificationClickOpensTheFreeRAMPage() {
        Session s;
        QVERIFY(s.start(true, true));
        QProcess app;
        s.launch(app, {});
        QVERIFY(app.waitForStarted());
        // The first start's machine notice is the notification to click.
        qint64 id = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QString& line : readAll(s.path("notify.jsonl")).split('\n', Qt::SkipEmptyParts)) {
                    const QJsonObject n = QJsonDocument::fromJson(line.toUtf8()).object();
                    if (n.value("summary").toString() == "Cấu hình máy") id = n.value("id").toInteger();
                }
                return id != 0;
            }(),
            20000);
        QVERIFY(!s.trace().join('\n').contains("main-window"));
        s.notifications.write(QString("invoke %1\n").arg(id).toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(s.trace().contains("main-window freeRAM visible"), 20000);
        stop(app);
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(ShellProcessTest)
#include "ShellProcessTest.moc"
