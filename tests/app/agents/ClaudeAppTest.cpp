// Where the agents page finds the Claude desktop app, over a fixture root and
// environment: a desktop entry named "Claude" in the user's, XDG_DATA_DIRS'
// or the default folders, its program absolute or on PATH, its TryExec;
// `claude-desktop` on PATH as the fallback; and never `claude`, which is
// Claude Code.
#include "agents/ClaudeApp.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace tolvane;

// Test data columns and QFETCH carry values by metatype, so the optional list needs one. The macro
// specialises a Qt template and has to stay at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(std::optional<QStringList>)

namespace {

// %1 takes the row's entryLines, which may hold several lines joined by \n, as in the TryExec
// rows.
const QString entryText = "[Desktop Entry]\nType=Application\nName=Claude\n%1\n";

// Creates missing parent folders first. A failed QVERIFY here marks the test failed but returns
// only from this helper, so the calling test carries on. The owner's execute bit is the only
// difference between a row's programs and its plainFiles.
void writeFile(const QString& path, const QByteArray& bytes, bool executable) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                : QFile::ReadOwner | QFile::WriteOwner);
}

// An empty column stands for an unset variable, so no row can express one that is set but empty.
std::optional<std::string> variable(const QString& value) {
    if (value.isEmpty()) return std::nullopt;
    return value.toStdString();
}

} // namespace

class ClaudeAppTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Each row streams its values in the order of the columns declared here, and command() fetches
    // them by these names. Paths are written as if the fixture root were "/", and the expected
    // commands likewise carry no fixture prefix.
    void command_data() {
        QTest::addColumn<QString>("entryFolder"); // where claude-desktop.desktop goes
        QTest::addColumn<QString>("entryLines");  // none: no entry
        QTest::addColumn<QStringList>("programs");
        QTest::addColumn<QStringList>("plainFiles");
        QTest::addColumn<QString>("dataHome");
        QTest::addColumn<QString>("dataDirs");
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<QStringList>>("command");
        const QString system = "/usr/share/applications";
        const QString user = "/home/u/.local/share/applications";
        const QStringList app{"/opt/Claude/claude"};
        // Typed in full because a row's value has to match the column's declared type, which a
        // bare std::nullopt would not.
        const auto none = std::optional<QStringList>();
        QTest::newRow("only Claude Code's claude on PATH")
            << QString() << QString() << QStringList{"/usr/bin/claude"} << QStringList() << ""
            << ""
            << "/usr/bin" << none;
        // /bin holds no such program, so the search must go on to the second folder, whose
        // trailing slash must not show up in the result. The %u field code is dropped.
        QTest::newRow("system entry, program on PATH")
            << system << "Exec=claude-desktop %u" << QStringList{"/usr/bin/claude-desktop"} << QStringList() << ""
            << ""
            << "/bin:/usr/bin/" << std::optional(QStringList{"/usr/bin/claude-desktop"});
        // The quotes go, %U is dropped and --no-sandbox stays as its own argument. PATH is unset,
        // so an absolute program must not depend on it.
        QTest::newRow("absolute program with arguments")
            << system << "Exec=\"/opt/Claude/claude\" --no-sandbox %U" << app << QStringList() << ""
            << ""
            << "" << std::optional(QStringList{"/opt/Claude/claude", "--no-sandbox"});
        QTest::newRow("program gone") << system << "Exec=/opt/Claude/claude" << QStringList() << QStringList() << ""
                                      << ""
                                      << "/usr/bin" << none;
        // The file exists but lacks the execute bit, so existence alone is not enough.
        QTest::newRow("program not executable") << system << "Exec=/opt/Claude/claude" << QStringList() << app << ""
                                                << ""
                                                << "/usr/bin" << none;
        QTest::newRow("program not on PATH")
            << system << "Exec=claude-desktop" << QStringList{"/usr/bin/claude-desktop"} << QStringList() << ""
            << ""
            << "/bin" << none;
        // Splits into "usr/bin", "" and "bin". Joined to the fixture root, the first would reach
        // the program that does exist there, hence the expected none.
        QTest::newRow("relative PATH folders skipped")
            << system << "Exec=claude-desktop" << QStringList{"/usr/bin/claude-desktop"} << QStringList() << ""
            << ""
            << "usr/bin::bin" << none;
        // The Exec program is present, so only the missing TryExec can rule the entry out.
        QTest::newRow("TryExec missing") << system << "TryExec=/opt/Claude/gone\nExec=/opt/Claude/claude" << app
                                         << QStringList() << ""
                                         << ""
                                         << "" << none;
        // A bare TryExec name is looked up on PATH, here /bin/claude, but it only gates the entry:
        // the command still comes from Exec.
        QTest::newRow("TryExec there") << system << "TryExec=claude\nExec=/opt/Claude/claude"
                                       << QStringList{"/opt/Claude/claude", "/bin/claude"} << QStringList() << ""
                                       << ""
                                       << "/bin" << std::optional(QStringList{"/opt/Claude/claude"});
        QTest::newRow("user entry without XDG_DATA_HOME")
            << user << "Exec=/opt/Claude/claude" << app << QStringList() << ""
            << ""
            << "" << std::optional(app);
        // The entry sits in the default user folder while the variable points elsewhere, so
        // finding it would mean both were searched.
        QTest::newRow("XDG_DATA_HOME replaces the default user folder")
            << user << "Exec=/opt/Claude/claude" << app << QStringList() << "/home/u/data"
            << ""
            << "" << none;
        QTest::newRow("XDG_DATA_DIRS") << "/srv/share/applications"
                                       << "Exec=/opt/Claude/claude" << app << QStringList() << ""
                                       << "/srv/share"
                                       << "" << std::optional(app);
        QTest::newRow("XDG_DATA_DIRS replaces the default system folders")
            << system << "Exec=/opt/Claude/claude" << app << QStringList() << ""
            << "/srv/share"
            << "" << none;
        // The unusable entry does not end the search. /usr/bin comes first on PATH but has only
        // claude, which must be passed over for claude-desktop in the later folder.
        QTest::newRow("broken entry: claude-desktop on PATH")
            << system << "Exec=/opt/gone" << QStringList{"/usr/local/bin/claude-desktop", "/usr/bin/claude"}
            << QStringList() << ""
            << ""
            << "/usr/bin:/usr/local/bin" << std::optional(QStringList{"/usr/local/bin/claude-desktop"});
    }
    void command() {
        QFETCH(QString, entryFolder);
        QFETCH(QString, entryLines);
        QFETCH(QStringList, programs);
        QFETCH(QStringList, plainFiles);
        QFETCH(QString, dataHome);
        QFETCH(QString, dataDirs);
        QFETCH(QString, path);
        QFETCH(std::optional<QStringList>, command);
        // A fresh root for each row, deleted when the row ends, so no files leak between rows.
        QTemporaryDir root;
        if (!entryLines.isEmpty())
            writeFile(root.path() + entryFolder + "/claude-desktop.desktop", entryText.arg(entryLines).toUtf8(), false);
        for (const QString& program : programs) writeFile(root.path() + program, "#!/bin/sh\n", true);
        for (const QString& file : plainFiles) writeFile(root.path() + file, "#!/bin/sh\n", false);
        // The home folder is fixed and has to agree with the user folder that command_data() puts
        // entries in.
        const ClaudeApp::Environment environment{"/home/u", variable(dataHome), variable(dataDirs), variable(path)};

        const auto found = ClaudeApp::command(environment, platform::Root(root.path().toStdString()));
        std::optional<QStringList> got;
        if (found) {
            // Engaged before the loop, so a found but empty command would still differ from none.
            got.emplace();
            for (const std::string& arg : *found) got->append(QString::fromStdString(arg));
        }
        QCOMPARE(got, command);
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(ClaudeAppTest)
#include "ClaudeAppTest.moc"
