// The real `tolvane` under the X server with a private session bus per case:
// the tray registers with a tray host, the window opens from a launch option
// without one, and a click on a notification opens the free-RAM page. The app
// reports what it shows through its TOLVANE_SHELL_TRACE file.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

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

    bool start(bool withTray, bool welcomed) {
        bus.start(QStandardPaths::findExecutable("dbus-daemon"), {"--session", "--print-address=1", "--nofork"});
        if (!bus.waitForStarted() || !bus.waitForReadyRead(10000)) return false;
        address = QString::fromUtf8(bus.readLine()).trimmed();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", address);
        const auto startDriver = [&](QProcess& p, const char* name, const QString& log) {
            p.setProcessEnvironment(env);
            p.start(QString(TOLVANE_TEST_DRIVERS) + "/" + name, {log});
            return p.waitForStarted() && p.waitForReadyRead(10000) && p.readLine().trimmed() == "ready";
        };
        if (!startDriver(notifications, "FakeNotifications", path("notify.jsonl"))) return false;
        if (withTray && !startDriver(tray, "FakeTray", path("tray.log"))) return false;
        if (welcomed) {
            QDir().mkpath(path(".config/Tolvane"));
            QFile conf(path(".config/Tolvane/Tolvane.conf"));
            if (!conf.open(QIODevice::WriteOnly)) return false;
            conf.write("[General]\ndaChao=true\n");
        }
        return true;
    }

    void launch(QProcess& app, const QStringList& arguments) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.remove("TOLVANE_MEASUREMENTS_DIR");
        env.remove("TOLVANE_AGENTS_DIR");
        env.remove("XDG_CONFIG_HOME");
        env.remove("XDG_DATA_HOME");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("LANGUAGE", "vi");
        env.insert("DBUS_SESSION_BUS_ADDRESS", address);
        env.insert("TOLVANE_SHELL_TRACE", path("trace.log"));
        app.setProcessEnvironment(env);
        app.start(TOLVANE_APP_BINARY, arguments);
    }

    QStringList trace() const { return readAll(path("trace.log")).split('\n', Qt::SkipEmptyParts); }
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

    void aNotificationClickOpensTheFreeRAMPage() {
        Session s;
        QVERIFY(s.start(false, true));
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
        QVERIFY(s.trace().isEmpty());
        s.notifications.write(QString("invoke %1\n").arg(id).toUtf8());
        QTRY_VERIFY_WITH_TIMEOUT(s.trace().contains("main-window freeRAM visible"), 20000);
        stop(app);
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(ShellProcessTest)
#include "ShellProcessTest.moc"
