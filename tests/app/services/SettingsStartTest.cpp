// The settings file over three starts of the real `tolvane` (each with a
// private session bus and notification server): a file with hand-written
// names Qt spells otherwise when it writes them back is kept as it reads,
// never set aside; a damaged one is copied aside once, the user is told once
// (a notification and an inbox entry), and what still reads is kept.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A HOME and a session bus that outlive the starts, with a notification server.
struct Home {
    QTemporaryDir home;
    QProcess bus;
    QProcess notifications;
    QString address;

    ~Home() {
        for (QProcess* p : {&notifications, &bus}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->kill();
            p->waitForFinished(5000);
        }
    }

    QString path(const QString& name) const { return home.path() + "/" + name; }
    QString settingsFile() const { return path(".config/Tolvane/Tolvane.conf"); }

    bool open() {
        bus.start(QStandardPaths::findExecutable("dbus-daemon"), {"--session", "--print-address=1", "--nofork"});
        if (!bus.waitForStarted() || !bus.waitForReadyRead(10000)) return false;
        address = QString::fromUtf8(bus.readLine()).trimmed();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", address);
        notifications.setProcessEnvironment(env);
        notifications.start(QString(TOLVANE_TEST_DRIVERS) + "/FakeNotifications", {path("notify.jsonl")});
        return notifications.waitForStarted() && notifications.waitForReadyRead(10000) &&
               notifications.readLine().trimmed() == "ready";
    }

    // One start of the app, up to its window (no tray host here), then its
    // ordinary end. Fails the test case when the app doesn't get there.
    void startAndStop() {
        const qsizetype shownBefore = trace().count("visible");
        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        for (const char* name : {"TOLVANE_MEASUREMENTS_DIR", "TOLVANE_AGENTS_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            env.remove(name);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("LANGUAGE", "vi");
        env.insert("DBUS_SESSION_BUS_ADDRESS", address);
        env.insert("TOLVANE_SHELL_TRACE", path("trace.log"));
        app.setProcessEnvironment(env);
        app.start(TOLVANE_APP_BINARY, {});
        QVERIFY(app.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(trace().count("visible") > shownBefore, 30000);
        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(20000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    }

    QString trace() const { return QString::fromUtf8(readAll(path("trace.log"))); }

    QStringList copies() const {
        return QDir(path(".config/Tolvane")).entryList({"Tolvane.conf.bad-*"}, QDir::Files | QDir::Hidden);
    }

    // Notifications and inbox entries with this title.
    int notified(const QString& title) const {
        int count = 0;
        for (const QByteArray& line : readAll(path("notify.jsonl")).split('\n'))
            if (QJsonDocument::fromJson(line).object().value("summary").toString() == title) ++count;
        return count;
    }
    int inInbox(const QString& title) const {
        int count = 0;
        for (const auto entry : QJsonDocument::fromJson(readAll(path(".local/share/Tolvane/thong-bao.json"))).array())
            if (entry.toObject().value("title").toString() == title) ++count;
        return count;
    }
};

} // namespace

class SettingsStartTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) QSKIP("needs an X server (xvfb-run)");
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) QSKIP("dbus-daemon is not installed");
    }

    void aFileIsSetAsideOnlyWhenDamagedAndOnce_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("copies");
        // Qt writes these names back as "[my%20section]" and "my%20key".
        QTest::newRow("names with blanks")
            << QByteArray("[General]\ndaChao=true\nmauNhan=pink\nmy key=2\n\n[my section]\nfoo=1\n") << 0;
        // The quote runs on over the lines after it; the ones before still read.
        QTest::newRow("a value runs on")
            << QByteArray("[General]\ndaChao=true\nmauNhan=pink\nmy key=2\n\n[my section]\nfoo=1\n"
                          "[General]\nmucGiu=\"a\ngiaoDien=dark\n")
            << 1;
    }
    void aFileIsSetAsideOnlyWhenDamagedAndOnce() {
        QFETCH(QByteArray, ini);
        QFETCH(int, copies);
        Home h;
        QVERIFY(h.open());
        QDir().mkpath(h.path(".config/Tolvane"));
        {
            QFile conf(h.settingsFile());
            QVERIFY(conf.open(QIODevice::WriteOnly));
            conf.write(ini);
        }
        const QString title = "Tệp cài đặt bị hỏng";
        for (int start = 1; start <= 3; ++start) {
            h.startAndStop();
            if (QTest::currentTestFailed()) {
                qWarning("at start %d", start);
                return;
            }
            QCOMPARE(h.copies().size(), copies);
            // Told at the first start, and only then.
            QTRY_COMPARE_WITH_TIMEOUT(h.notified(title), copies, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(h.inInbox(title), copies, 10000);
        }
        if (copies) {
            QCOMPARE(readAll(h.path(".config/Tolvane/" + h.copies().front())), ini);
            QVERIFY(readAll(h.path("notify.jsonl")).contains(h.copies().front().toUtf8()));
        }
        const QSettings kept(h.settingsFile(), QSettings::IniFormat);
        QCOMPARE(kept.value("daChao").toString(), "true");
        QCOMPARE(kept.value("mauNhan").toString(), "pink");
        QCOMPARE(kept.value("my key").toString(), "2");
        QCOMPARE(kept.value("my section/foo").toString(), "1");
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(SettingsStartTest)
#include "SettingsStartTest.moc"
