// The app's own files nested far deeper than any it writes: the inbox with
// one notice text 30,000 levels deep, a line of the action log and the stored
// thresholds. Each reads as damaged (the inbox file set aside at the next
// save, the line skipped, the defaults), and the real app starts over such an
// inbox instead of crashing at every start.
#include "services/ActionLog.hpp"
#include "services/Inbox.hpp"
#include "services/Settings.hpp"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace tolvane;

namespace {

constexpr TimePoint start = 1772373909; // 2026-03-01
constexpr int deep = 30000;

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool setContents(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

InboxEntry entry(const QString& title) {
    return InboxEntry{"6F9619FF-8B86-D011-B42D-00C04FC964FF",
                      start,
                      1,
                      title,
                      "body",
                      "disk",
                      false,
                      std::nullopt,
                      std::nullopt,
                      NoticeText::literal(title),
                      NoticeText::literal("body")};
}

// An inbox of one entry whose title is that text joined into itself `levels`
// times, as the file would hold it.
QByteArray inboxNested(int levels) {
    QByteArray text = Inbox::encode({entry("T")});
    const qsizetype title = text.indexOf("\"titleText\":") + qsizetype(sizeof("\"titleText\":") - 1);
    const qsizetype end = text.indexOf('}', title) + 1;
    text.insert(end, QByteArray("]}").repeated(levels));
    text.insert(title, QByteArray("{\"kind\":\"joined\",\"values\":[").repeated(levels));
    return text;
}

// The JSON text with a member nested `levels` deep put first into its object.
QByteArray withDeepMember(const QByteArray& object, int levels = deep) {
    return "{\"deep\":" + QByteArray(levels, '[') + QByteArray(levels, ']') + "," + object.mid(1);
}

} // namespace

class DeepFilesTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

  private Q_SLOTS:
    void inboxIsSetAsideAtTheNextSave() {
        const QString file = dir_.filePath("thong-bao.json");
        QVERIFY(setContents(file, inboxNested(10)));
        QCOMPARE(Inbox(file, [] { return start; }).entries().size(), size_t(1));

        const QByteArray damaged = inboxNested(deep);
        QVERIFY(setContents(file, damaged));
        Inbox inbox(file, [] { return start; });
        QVERIFY(inbox.entries().empty());
        QCOMPARE(contents(file), damaged);
        inbox.add(Level::warning, NoticeText::literal("Cấu hình máy"), NoticeText::literal("x"), Page::settings,
                  std::nullopt, false);
        const QStringList aside = QDir(dir_.path()).entryList({"thong-bao.json.bad-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(contents(dir_.filePath(aside.front())), damaged);
        QCOMPARE(Inbox(file, [] { return start; }).entries().size(), size_t(1));
    }

    void actionLogSkipsTheLine() {
        const QString file = dir_.filePath("nhat-ky.jsonl");
        const QByteArray line = ActionLog::encode(LogEntry::make(start, "Thoát", "Safari", 1, "Đã thoát"));
        QVERIFY(setContents(file, line + "\n" + withDeepMember(line) + "\n" + line + "\n"));
        QCOMPARE(ActionLog::read(10, file).size(), size_t(2));
    }

    void storedThresholdsFallBackToTheDefaults() {
        const QString file = dir_.filePath("Tolvane.conf");
        Thresholds custom;
        custom.swapRedGB = 9.5;
        Settings(file).setThresholds(custom);
        QVERIFY(Settings(file).thresholds() == custom);

        // As QSettings keeps it: the JSON text quoted, its quotes escaped.
        QByteArray ini = contents(file);
        const qsizetype brace = ini.indexOf('{', ini.indexOf("nguong="));
        QVERIFY(brace > 0);
        ini.insert(brace + 1, "\\\"deep\\\":" + QByteArray(deep, '[') + QByteArray(deep, ']') + ",");
        QVERIFY(setContents(file, ini));
        QVERIFY(Settings(file).thresholds() == Thresholds{});
    }

    // The app as a user starts it, with the damaged inbox in its data folder:
    // it comes up and stays up, and the file is kept.
    void theAppStartsOverADeepInbox() {
        QTemporaryDir home;
        const QString inbox = home.filePath(".local/share/Tolvane/thong-bao.json");
        const QByteArray damaged = inboxNested(deep);
        QVERIFY(setContents(inbox, damaged));
        QVERIFY(setContents(home.filePath(".config/Tolvane/Tolvane.conf"), "[General]\ndaChao=true\n"));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        for (const char* name : {"TOLVANE_MEASUREMENTS_DIR", "TOLVANE_AGENTS_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                 "DBUS_SESSION_BUS_ADDRESS"})
            env.remove(name);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TOLVANE_SHELL_TRACE", home.filePath("trace.log"));
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(TOLVANE_APP_BINARY, {"--window", "inbox"});
        QVERIFY(app.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(contents(home.filePath("trace.log")).contains("main-window inbox visible") ||
                                     app.state() == QProcess::NotRunning,
                                 60000);
        QCOMPARE(app.state(), QProcess::Running);
        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(20000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);

        // Until a save it stays where it was; after one it lies beside the new inbox.
        const QStringList aside = QDir(QFileInfo(inbox).path()).entryList({"thong-bao.json.bad-*"}, QDir::Files);
        QCOMPARE(aside.isEmpty() ? contents(inbox) : contents(QFileInfo(inbox).path() + "/" + aside.front()), damaged);
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(DeepFilesTest)
#include "DeepFilesTest.moc"
