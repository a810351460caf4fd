// Revealing files and folders against a stand-in file manager on a private
// session bus, the folder fallback when the bus has no file manager or the
// path is gone, and the report of whether anything showed the path.
#include "services/RevealInFileManager.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <optional>

using namespace tolvane;

// Checks which of two routes a reveal request takes: a D-Bus call to a file manager, or opening a
// folder URL through QDesktopServices. Each test that needs a bus starts its own daemon through
// startBus, passes that connection to revealInFileManager, then looks at two records: the JSON
// lines logged by the fake file manager, and the URLs collected here by the handler installed for
// the "file" scheme. The handler is shared by the whole run and its list is emptied before each
// test. Replies may arrive later, so most results are polled.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

namespace {

// A bus daemon of the test's own, optionally with the stand-in file manager.
struct Bus {
    QProcess daemon;
    QProcess server;
    QString address;
    // Stays empty on a bus without the file manager, in which case calls() finds no file to open
    // and returns an empty list.
    QString log;
    QString name;

    // Also runs for a half-started bus when startBus gives up, so processes that never ran are
    // skipped. The named connection is dropped while the daemon still lives, and the file manager
    // is ended before the daemon it is connected to.
    ~Bus() {
        QDBusConnection::disconnectFromBus(name);
        for (QProcess* p : {&server, &daemon}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->kill();
            p->waitForFinished(5000);
        }
    }
    QDBusConnection connection() const { return QDBusConnection(name); }

    // Reads the whole log afresh each time, so a test can poll it until the expected number of
    // calls appears. The empty piece after the last newline is not counted.
    QList<QJsonObject> calls() const {
        QFile f(log);
        QList<QJsonObject> result;
        if (!f.open(QIODevice::ReadOnly)) return result;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty()) result << QJsonDocument::fromJson(line).object();
        return result;
    }
};

} // namespace

class RevealInFileManagerTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    UrlCatcher catcher_;
    // Numbers the config file, connection name and log. It goes up once a daemon has given its
    // address, so the first bus uses bus-0.conf and reveal-test-0, the second bus-1.conf and
    // reveal-test-1.
    int buses_ = 0;

    // Returns nullptr when a step fails, so callers must check the result before using it.
    std::unique_ptr<Bus> startBus(bool withFileManager) {
        auto bus = std::make_unique<Bus>();
        // No service folders: nothing on this bus starts on demand.
        const QString config = dir_.filePath(QString("bus-%1.conf").arg(buses_));
        QFile c(config);
        if (!c.open(QIODevice::WriteOnly)) return nullptr;
        c.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        c.close();
        bus->daemon.start(QStandardPaths::findExecutable("dbus-daemon"),
                          {"--config-file=" + config, "--print-address=1", "--nofork"});
        QByteArray address;
        // The QTRY macro leaves its function with a bare return on failure, which would not
        // compile in a function returning a pointer, hence the lambda. Output is appended at each
        // poll because a read drains it and the address may come in pieces; the newline marks its
        // end.
        [&] { QTRY_VERIFY_WITH_TIMEOUT((address += bus->daemon.readAllStandardOutput()).contains('\n'), 10000); }();
        bus->address = QString::fromUtf8(address.trimmed());
        if (bus->address.isEmpty()) return nullptr;
        bus->name = QString("reveal-test-%1").arg(buses_++);
        if (withFileManager) {
            bus->log = dir_.filePath(bus->name + ".jsonl");
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert("DBUS_SESSION_BUS_ADDRESS", bus->address);
            bus->server.setProcessEnvironment(env);
            bus->server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            bus->server.start(QStringLiteral(TOLVANE_TEST_DRIVERS) + "/FakeFileManager", {bus->log});
            QByteArray out;
            Bus* b = bus.get();
            [&] { QTRY_VERIFY_WITH_TIMEOUT((out += b->server.readAllStandardOutput()).contains("ready"), 10000); }();
            // A timeout above only leaves the lambda, so the outcome has to be tested again here.
            if (!out.contains("ready")) return nullptr;
        }
        if (!QDBusConnection::connectToBus(bus->address, bus->name).isConnected()) return nullptr;
        return bus;
    }

    // The folder lasts for the whole run, so files made by one test are still there in the next;
    // the tests keep apart by using their own subfolders.
    QString makeFile(const QString& name) {
        const QString path = dir_.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write("x");
        return path;
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) QSKIP("no dbus-daemon");
        // Keeps folder openings inside the test: Qt hands "file" URLs to the catcher's open slot,
        // not to the desktop.
        QDesktopServices::setUrlHandler("file", &catcher_, "open");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("file"); }
    void init() { catcher_.urls.clear(); }

    void nearestFolder_data() {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("folder");
        QTest::newRow("existing file") << "a/b/file.txt"
                                       << "a/b";
        QTest::newRow("existing folder") << "a/b"
                                         << "a/b";
        QTest::newRow("missing file in existing folder") << "a/b/gone.txt"
                                                         << "a/b";
        // z.txt, y and x are all missing, so the walk upwards ends at "a", which exists because of
        // a/b/file.txt.
        QTest::newRow("missing folders") << "a/x/y/z.txt"
                                         << "a";
        QTest::newRow("trailing slash and dots") << "a/b/../b/"
                                                 << "a/b";
    }
    void nearestFolder() {
        QFETCH(QString, relative);
        QFETCH(QString, folder);
        makeFile("a/b/file.txt");
        QCOMPARE(RevealInFileManager::nearestFolder(dir_.filePath(relative)), dir_.filePath(folder));
        QCOMPARE(RevealInFileManager::nearestFolder("/no/such/place"), "/");
    }

    void fileManagerSelectsFilesAndOpensFolders() {
        auto bus = startBus(true);
        QVERIFY(bus);
        const QString file = makeFile("docs/read me.txt");
        revealInFileManager(file, bus->connection());
        // Waiting for the first call before making the second fixes their order in the log, which
        // the indexes below rely on.
        QTRY_COMPARE(bus->calls().size(), 1);
        revealInFileManager(dir_.filePath("docs"), bus->connection());
        QTRY_COMPARE(bus->calls().size(), 2);
        const auto calls = bus->calls();
        QCOMPARE(calls[0]["method"].toString(), "ShowItems");
        QCOMPARE(calls[0]["uris"].toArray(), QJsonArray{QString::fromUtf8(QUrl::fromLocalFile(file).toEncoded())});
        // Checks the escaped blank literally, since the comparison above builds its expected value
        // with QUrl too.
        QVERIFY(calls[0]["uris"].toArray()[0].toString().contains("read%20me.txt"));
        QCOMPARE(calls[0]["startup"].toString(), "");
        QCOMPARE(calls[1]["method"].toString(), "ShowFolders");
        QCOMPARE(calls[1]["uris"].toArray(),
                 QJsonArray{QString::fromUtf8(QUrl::fromLocalFile(dir_.filePath("docs")).toEncoded())});
        QVERIFY(catcher_.urls.isEmpty());
    }

    void missingPathOpensItsFolderWithoutAskingTheFileManager() {
        auto bus = startBus(true);
        QVERIFY(bus);
        makeFile("logs/other.txt");
        revealInFileManager(dir_.filePath("logs/nhat-ky.jsonl"), bus->connection());
        QTRY_COMPARE(catcher_.urls.size(), 1);
        QCOMPARE(catcher_.urls.first(), QUrl::fromLocalFile(dir_.filePath("logs")));
        // Looked at only after the folder has been opened, so the request has already taken its
        // route by then.
        QVERIFY(bus->calls().isEmpty());
    }

    // The caller hears whether anything showed the path: the file manager, the
    // URL handler, or nothing at all.
    void reportsWhetherAnythingShowedIt() {
        const QString file = makeFile("told/file.txt");
        std::optional<bool> shown;
        // The optional tells "not answered yet" from "answered false", so it must be reset before
        // each request that reuses it.
        auto note = [&shown](bool ok) { shown = ok; };
        auto withManager = startBus(true);
        QVERIFY(withManager);
        revealInFileManager(file, withManager->connection(), note);
        QTRY_VERIFY(shown.has_value());
        QVERIFY(*shown);
        QVERIFY(catcher_.urls.isEmpty());

        auto bare = startBus(false);
        QVERIFY(bare);
        shown.reset();
        revealInFileManager(file, bare->connection(), note);
        QTRY_VERIFY(shown.has_value());
        QVERIFY(*shown); // the URL handler took the folder
        QCOMPARE(catcher_.urls.size(), 1);

        QDesktopServices::unsetUrlHandler("file");
        // Puts the handler back even when a failed check returns early, so that later tests still
        // reach the catcher.
        auto restore = qScopeGuard([this] { QDesktopServices::setUrlHandler("file", &catcher_, "open"); });
        shown.reset();
        revealInFileManager(file, bare->connection(), note);
        QTRY_VERIFY(shown.has_value());
        QVERIFY(!*shown);
        shown.reset();
        revealInFileManager(dir_.filePath("told/gone.txt"), bare->connection(), note);
        // Deliberately not polled: the callback must have run before revealInFileManager returns.
        QVERIFY(shown.has_value()); // a path that is gone is answered at once
        QVERIFY(!*shown);
        QVERIFY(!RevealInFileManager::failureText().isEmpty());
    }

    void noFileManagerOpensTheParentFolder() {
        auto bus = startBus(false);
        QVERIFY(bus);
        const QString file = makeFile("plain/file.txt");
        revealInFileManager(file, bus->connection());
        QTRY_COMPARE(catcher_.urls.size(), 1);
        QCOMPARE(catcher_.urls.first(), QUrl::fromLocalFile(dir_.filePath("plain")));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(RevealInFileManagerTest)
#include "RevealInFileManagerTest.moc"
