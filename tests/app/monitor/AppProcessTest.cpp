// The real `tolvane` as a child process over a temporary HOME, with a fake
// notification service on a private session bus: what its first start leaves
// behind, a second instance, SIGTERM, and the measurement modes.
#include "measurements/MeasurementSummary.hpp"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

namespace {

// A file that can't be opened reads as a null string, the same as no content. That lets
// notificationsTitled() be polled before the log exists: it then simply counts 0.
QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// lstat describes the entry itself, not what a symbolic link points to. A failed lookup gives 0,
// which matches neither 0700 nor 0600, so a missing entry fails the permission checks.
unsigned modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// Tells a replaced file from one rewritten in place: a new file renamed over the path has another
// inode number, while writing into the old file keeps its number. A missing file gives 0.
ino_t inodeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

// Runs the application binary as a user session would. initTestCase() starts the bus and then the
// notification service, and fills busAddress_ and notifyLog_, on which environment() and
// notificationsTitled() depend. home_ is shared by the processes of the first test, while the
// measurement modes get a folder of their own. It is declared before the QProcess members, so it
// is destroyed after them.
class AppProcessTest : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    QProcess bus_;
    QProcess service_;
    QString busAddress_;
    QString notifyLog_;

    // Starts from the caller's environment and overrides what would tie the child to the real
    // session: the home folder, the two folder variables, the display platform and the bus.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home_.path());
        env.remove("TOLVANE_MEASUREMENTS_DIR");
        env.remove("TOLVANE_AGENTS_DIR");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The tests look for a Vietnamese notification title, so the language must not depend on
        // the machine running them.
        env.insert("LANGUAGE", "vi");
        if (!busAddress_.isEmpty()) env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress_);
        return env;
    }

    QString data(const QString& relative) const { return home_.path() + "/.local/share/Tolvane/" + relative; }

    // The log holds one JSON object per line. A line that doesn't parse, such as one still being
    // written, yields an empty document and so an empty summary, and is not counted for a
    // non-empty title.
    int notificationsTitled(const QString& title) const {
        int count = 0;
        for (const QString& line : readAll(notifyLog_).split('\n', Qt::SkipEmptyParts))
            if (QJsonDocument::fromJson(line.toUtf8()).object().value("summary").toString() == title) ++count;
        return count;
    }

    void startApp(QProcess& app) {
        app.setProcessEnvironment(environment());
        app.setProgram(TOLVANE_APP_BINARY);
        app.start();
        QVERIFY(app.waitForStarted());
    }

    // NormalExit shows that the process handled the signal itself; a process ended by SIGTERM's
    // default action would be reported as CrashExit. A failed check returns from this helper, not
    // from the test that called it.
    void stop(QProcess& app) {
        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(60000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        // A skip in initTestCase() skips the test functions of the whole class, not just this
        // step.
        if (daemon.isEmpty()) QSKIP("dbus-daemon is not installed");
        // The address goes to descriptor 1, the standard output that QProcess captures. With
        // --nofork the daemon stays the direct child, so cleanupTestCase() can end it through
        // bus_.
        bus_.start(daemon, {"--session", "--print-address=1", "--nofork"});
        QVERIFY(bus_.waitForStarted());
        // QTRY_VERIFY runs the event loop while it waits, which lets QProcess collect the output.
        // The first line printed is the address.
        QTRY_VERIFY(bus_.canReadLine());
        busAddress_ = QString::fromUtf8(bus_.readLine()).trimmed();
        notifyLog_ = home_.path() + "/notify.jsonl";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress_);
        service_.setProcessEnvironment(env);
        service_.start(QString(TOLVANE_TEST_DRIVERS) + "/FakeNotifications", {notifyLog_});
        QVERIFY(service_.waitForStarted());
        // The service reports on its standard output that it is ready. Waiting here keeps the
        // application from starting, and perhaps notifying, before there is a service to receive
        // it.
        QTRY_VERIFY(service_.canReadLine());
        QCOMPARE(QString::fromUtf8(service_.readLine()).trimmed(), QString("ready"));
    }

    void cleanupTestCase() {
        // The service is a client of the bus, so it goes first. kill() merely sends the signal;
        // waitForFinished() waits for the process to be gone.
        service_.kill();
        service_.waitForFinished();
        bus_.kill();
        bus_.waitForFinished();
    }

    void firstStartSecondInstanceAndSigterm() {
        // If a check below fails and the function returns early, the QProcess destructor kills the
        // process that is still running.
        QProcess first;
        startApp(first);
        const QString marker = data("blackbox/running");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(data("agents/policy.json")), 60000);
        QVERIFY(QFile::exists(data("hardware.json")));
        QCOMPARE(modeOf(data("blackbox")), 0700u);
        QCOMPARE(modeOf(marker), 0600u);
        QTRY_COMPARE_WITH_TIMEOUT(notificationsTitled("Cấu hình máy"), 1, 60000);

        // A second instance gets no measurement lock: it leaves the marker alone.
        // Its start-up is over once it has written the policy back (a new file).
        const ino_t policy = inodeOf(data("agents/policy.json"));
        QProcess second;
        startApp(second);
        QTRY_VERIFY_WITH_TIMEOUT(inodeOf(data("agents/policy.json")) != policy, 60000);
        // The second instance also has to quit with code 0, and its exit must not take the first
        // one's marker with it.
        stop(second);
        QVERIFY(QFile::exists(marker));
        QCOMPARE(notificationsTitled("Cấu hình máy"), 1); // hardware.json existed already

        // SIGTERM ends the first through its normal quit path.
        stop(first);
        QVERIFY(!QFile::exists(marker));
    }

    // Uses a fresh HOME, so the measurement folder is empty or absent whatever the first test left
    // in home_. That is why the expected report is built from no rows and the export says 0 rows.
    void measurementModesPrintExactlyAndLeaveNothing() {
        QTemporaryDir other;
        QProcessEnvironment env = environment();
        env.insert("HOME", other.path());
        auto run = [&](const QStringList& arguments, int expectedCode) {
            QProcess mode;
            mode.setProcessEnvironment(env);
            // The relative "out.csv" below resolves against this folder, and the output is
            // expected to show the absolute path.
            mode.setWorkingDirectory(other.path());
            mode.start(TOLVANE_APP_BINARY, arguments);
            // QVERIFY and QCOMPARE return without a value on failure, which does not compile in a
            // lambda returning QString. Each check therefore sits in a small void lambda; after a
            // failure the outer one continues.
            [&] { QVERIFY(mode.waitForFinished(60000)); }();
            [&] { QCOMPARE(mode.exitCode(), expectedCode); }();
            [&] { QCOMPARE(mode.readAllStandardError(), QByteArray()); }();
            return QString::fromUtf8(mode.readAllStandardOutput());
        };
        const std::string summary =
            tolvane::MeasurementSummary::report({}, other.path().toStdString() + "/.local/share/Tolvane/measurements");
        QCOMPARE(run({"--measurement-summary"}, 0), QString::fromStdString(summary) + "\n");
        QCOMPARE(run({"--export-measurements", "out.csv"}, 0), "0 rows -> " + other.path() + "/out.csv\n");
        // The error text is expected on standard output: run() has already required standard error
        // to be empty.
        QVERIFY(run({"--export-measurements", "/nonexistent/folder/out.csv"}, 1).startsWith("Error: "));
        QVERIFY(!QFile::exists("/nonexistent/folder/out.csv"));
        QVERIFY(!QFile::exists(other.path() + "/.local/share/Tolvane/blackbox/running"));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(AppProcessTest)
#include "AppProcessTest.moc"
