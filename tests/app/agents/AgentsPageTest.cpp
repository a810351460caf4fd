// The agents page over a Monitor with fixed process snapshots: with no tools
// (as on CI) stat boxes at zero, the empty text and no "Mở Claude"; the
// headroom card's states; the tool status's precedence and the idle
// boundary; the automatic expansion (its tie, once per visit, never for
// sessions that start later); a page of tools and sessions (show-all at 10
// and 11 sessions, rows without sessions that do not expand, the "lâu ngày"
// boundary, rows without a folder, memory warnings and MCP lines); a narrow
// session row that cuts its names instead of widening the page, and a page
// that scrolls no further than its content after the window grows; the Claude
// desktop entry's command, started for real; "Mở Claude" only where the app
// is installed, and a start that fails said on the page; and the pictures.
#include "support/PagesTestSupport.hpp"

#include "agents/AgentsPage.hpp"
#include "widgets/PageContainer.hpp"
#include "widgets/StatusPill.hpp"
#include "widgets/Theme.hpp"

#include <QAbstractScrollArea>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>

using namespace tolvane;
using namespace tolvane::pagestest;

Q_DECLARE_METATYPE(AITool)
Q_DECLARE_METATYPE(std::optional<QStringList>)

namespace {

AgentSession agentSession(const std::string& id, const std::string& tool, uint64_t footprint, TimePoint started,
                          TimePoint lastActive, std::optional<std::string> directory = "/home/u/web") {
    AgentSession s;
    s.id = id;
    s.pid = 4000 + int32_t(footprint / MiB);
    s.tool = tool;
    s.directory = directory;
    s.footprint = footprint;
    s.startDate = started;
    s.lastActive = lastActive;
    return s;
}

ClaudeCodeSession claudeSession(const std::string& id, uint64_t footprint, TimePoint started, TimePoint lastActive,
                                std::optional<std::string> directory = "/home/u/shop") {
    ClaudeCodeSession s;
    s.id = id;
    s.pid = 3000 + int32_t(footprint / MiB);
    s.directory = directory;
    s.footprint = footprint;
    s.startDate = started;
    s.lastActive = lastActive;
    return s;
}

MCPServer mcp(const std::string& name, const std::string& sessionID) {
    MCPServer m;
    m.id = "mcp:" + name + sessionID;
    m.name = name;
    m.footprint = 100 * MiB;
    m.origin = ProcessOrigin{"Claude Code", "/home/u/shop", sessionID, std::nullopt};
    return m;
}

void writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    if (executable) f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

class AgentsPageTest : public QObject {
    Q_OBJECT
    Harness h_;
    QTemporaryDir data_; // XDG data folders: the desktop entries

    std::function<TimePoint()> clock() {
        auto c = h_.clock;
        return [c] { return *c; };
    }
    double idleSeconds() const { return h_.monitor->thresholds().idleMinutes * 60; }

    static QPushButton* toolRow(QWidget& page, const QString& tool) {
        for (auto* row : page.findChildren<QPushButton*>("toolRow"))
            if (row->isVisibleTo(&page) && row->property("tool").toString() == tool) return row;
        return nullptr;
    }
    static QList<QWidget*> sessionRows(QWidget& page, const QString& tool) {
        QList<QWidget*> rows;
        for (auto* row : page.findChildren<QWidget*>("sessionRow"))
            if (row->isVisibleTo(&page) && row->property("tool").toString() == tool) rows << row;
        return rows;
    }
    static QWidget* sessionRow(QWidget& page, const QString& id) {
        for (auto* row : page.findChildren<QWidget*>("sessionRow"))
            if (row->isVisibleTo(&page) && row->property("session").toString() == id) return row;
        return nullptr;
    }
    static QPushButton* showAll(QWidget& page, const QString& tool) {
        for (auto* b : page.findChildren<QPushButton*>("showAllSessions"))
            if (b->isVisibleTo(&page) && b->property("tool").toString() == tool) return b;
        return nullptr;
    }
    static QString statValue(QWidget& page, const QString& label) {
        for (auto* box : page.findChildren<QWidget*>("statBox"))
            if (box->isVisibleTo(&page) && box->findChild<QLabel*>("statBoxLabel")->text() == label)
                return box->findChild<QLabel*>("statBoxValue")->text();
        return {};
    }
    // Blank space the page can be scrolled into below its bottom margin.
    static int blankBelowContent(QWidget& page) {
        for (auto* container : page.findChildren<PageContainer*>()) {
            if (!container->isVisibleTo(&page)) continue;
            QWidget* content = container->widget();
            const int end = content->findChild<QWidget*>("page-bottom")->y() + 20;
            return content->height() - std::max(container->viewport()->height(), end);
        }
        return -1;
    }
    static QStringList texts(QWidget* root) {
        QStringList all;
        for (auto* l : root->findChildren<QLabel*>())
            if (!l->text().isEmpty()) all << l->text();
        return all;
    }

  private Q_SLOTS:
    void initTestCase() {
        qputenv("XDG_DATA_HOME", (data_.path() + "/home").toUtf8());
        qputenv("XDG_DATA_DIRS", (data_.path() + "/system").toUtf8());
        h_.make();
    }

    void headroomStates_data() {
        QTest::addColumn<int64_t>("count");
        QTest::addColumn<uint64_t>("overflow");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("figure");
        QTest::addColumn<bool>("button");
        QTest::newRow("one: orange") << int64_t(1) << uint64_t(0) << "orange"
                                     << "~1" << false;
        QTest::newRow("nine: green") << int64_t(9) << uint64_t(0) << "green"
                                     << "~9" << false;
        QTest::newRow("twelve: ~9+") << int64_t(12) << uint64_t(0) << "green"
                                     << "~9+" << false;
        QTest::newRow("short") << int64_t(0) << uint64_t(1) << "red"
                               << "" << true;
        QTest::newRow("tight") << int64_t(0) << uint64_t(0) << "orange"
                               << "" << true;
    }
    void headroomStates() {
        QFETCH(int64_t, count);
        QFETCH(uint64_t, overflow);
        SessionHeadroom h;
        h.sessionCount = count;
        h.overflow = overflow;
        const auto look = AgentsPage::headroomLook(h);
        QTEST(look.colour, "colour");
        QTEST(look.figure, "figure");
        QTEST(look.freeRAMButton, "button");
        // The headline names the figure's count, never a larger one beside "~9+".
        if (count == 12) QCOMPARE(look.headline, QString("Ước tính còn chỗ cho hơn 9 phiên agent nữa"));
        if (count == 9) QCOMPARE(look.headline, QString("Ước tính còn chỗ cho khoảng 9 phiên agent nữa"));
        if (overflow > 0) QCOMPARE(look.symbol, std::string("exclamationmark.triangle.fill"));
        if (count == 0 && overflow == 0) QCOMPARE(look.symbol, std::string("gauge.with.dots.needle.100percent"));
    }

    void autoExpandTieGoesToTheEarlierTool() {
        AITool a, b, c;
        a.name = "A";
        b.name = "B";
        c.name = "C";
        b.sessions.resize(2);
        c.sessions.resize(2);
        QCOMPARE(AgentsPage::autoExpandChoice({a, b, c}), std::optional<std::string>("B"));
        c.sessions.resize(3); // strictly more replaces the choice
        QCOMPARE(AgentsPage::autoExpandChoice({a, b, c}), std::optional<std::string>("C"));
        QCOMPARE(AgentsPage::autoExpandChoice({a}), std::nullopt);
    }

    // The first rule that applies: frontmost, idle sessions, the activity
    // status ("-" while the monitor still watches).
    void toolStatus_data() {
        const TimePoint now = start + 3600;
        const double idle = 30 * 60;
        QTest::addColumn<AITool>("tool");
        QTest::addColumn<TimePoint>("now");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        AITool frontmost;
        frontmost.name = "Cursor";
        frontmost.isFrontmost = true;
        frontmost.sessions = {agentSession("a", "Cursor", MiB, start, now - 2 * idle)};
        QTest::newRow("frontmost beats idle sessions") << frontmost << now << "Đang dùng"
                                                       << "green";
        AITool idleAtBoundary;
        idleAtBoundary.name = "Codex";
        idleAtBoundary.cpu = 50;
        idleAtBoundary.sessions = {agentSession("a", "Codex", MiB, start, now - idle),
                                   agentSession("b", "Codex", MiB, start, now - idle - 100),
                                   agentSession("c", "Codex", MiB, start, now)};
        QTest::newRow("idle exactly at the threshold counts") << idleAtBoundary << now << "2 rảnh"
                                                              << "orange";
        AITool busy = idleAtBoundary;
        busy.sessions = {agentSession("a", "Codex", MiB, start, now - idle + 1)};
        QTest::newRow("one second short of idle: activity") << busy << now << "Đang chạy"
                                                            << "green";
        AITool watching;
        watching.name = "Gemini";
        watching.lastActive = start + 5;
        QTest::newRow("still watching shows -") << watching << start + 600 << "-"
                                                << "tertiaryText";
        AITool quiet = watching;
        quiet.lastActive = now - 2 * idle;
        QTest::newRow("no sessions, quiet: monitor's text") << quiet << now << "Ít CPU 1 giờ"
                                                            << "orange";
    }
    void toolStatus() {
        QFETCH(AITool, tool);
        QFETCH(TimePoint, now);
        QCOMPARE(h_.monitor->thresholds().idleMinutes, 30.0);
        AgentsPage page(*h_.monitor, clock());
        const auto look = page.toolStatus(tool, now);
        QTEST(look.text, "text");
        QTEST(look.colour, "colour");
    }

    void execArguments_data() {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<std::optional<QStringList>>("args");
        QTest::newRow("field code dropped") << "claude %U" << std::optional(QStringList{"claude"});
        QTest::newRow("quoted path with spaces")
            << "\"/opt/Claude App/claude\" --no-sandbox %u"
            << std::optional(QStringList{"/opt/Claude App/claude", "--no-sandbox"});
        QTest::newRow("commas and semicolons kept")
            << "env A=1 claude --flags=a,b;c" << std::optional(QStringList{"env", "A=1", "claude", "--flags=a,b;c"});
        QTest::newRow("%% is a percent sign")
            << "claude --zoom=100%%" << std::optional(QStringList{"claude", "--zoom=100%"});
        QTest::newRow("escapes inside quotes")
            << "\"/opt/a\\\"b\\$c\\\\d\" \"\"" << std::optional(QStringList{"/opt/a\"b$c\\d", ""});
        QTest::newRow("tabs and runs of spaces") << "claude \t  --x" << std::optional(QStringList{"claude", "--x"});
        QTest::newRow("unterminated quote") << "\"/opt/claude --x" << std::optional<QStringList>();
        QTest::newRow("field codes only") << "%U %f" << std::optional<QStringList>();
        QTest::newRow("empty") << "" << std::optional<QStringList>();
    }
    void execArguments() {
        QFETCH(QString, exec);
        QTEST(AgentsPage::execArguments(exec), "args");
    }

    void claudeEntryFound() {
        QTemporaryDir dir;
        const QString a = dir.path() + "/a", b = dir.path() + "/b";
        writeFile(a + "/code.desktop", "[Desktop Entry]\nName=Claude Code\nExec=wrong\n");
        writeFile(a + "/other.desktop", "[Desktop Entry]\nName[vi]=Claude\nName=Other\nExec=wrong\n");
        writeFile(a + "/hidden.desktop", "[Desktop Entry]\nName=Claude\nHidden=true\nExec=wrong\n");
        writeFile(a + "/action.desktop",
                  "[Desktop Entry]\nName=Notes\nExec=wrong\n\n[Desktop Action x]\nName=Claude\n");
        writeFile(a + "/notes.txt", "[Desktop Entry]\nName=Claude\nExec=wrong\n");
        writeFile(b + "/claude.desktop", "# The app\n[Desktop Entry]\nType=Application\nName=Claude\n"
                                         "Exec=\"/opt/Claude App/claude\" --x=a,b %U\n\n[Desktop Action new]\n"
                                         "Exec=wrong\n");
        QCOMPARE(AgentsPage::claudeCommand({a, b}), std::optional(QStringList{"/opt/Claude App/claude", "--x=a,b"}));
        QCOMPARE(AgentsPage::claudeCommand({a}), std::nullopt);
    }

    void emptyPageAndPictures() {
        QVERIFY(h_.monitor->processes().sessions.empty());
        AgentsPage page(*h_.monitor, clock());
        page.resize(760, 520);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY(shown<QLabel>(page, "agentsEmpty"));
        QCOMPARE(shown<QLabel>(page, "agentsEmpty")->text(), QString("Chưa thấy công cụ AI nào đang mở."));
        QVERIFY(!shown<QPushButton>(page, "openClaude"));
        QVERIFY(page.expanded().empty());
        QCOMPARE(statValue(page, "Phiên agent"), QString("0"));
        QCOMPARE(statValue(page, "Phiên rảnh"), QString("0"));
        QCOMPARE(statValue(page, "RAM công cụ AI"), QString("0 MB"));
        QVERIFY(shown<QWidget>(page, "headroomCard")); // the fixed reading gives a budget
        QVERIFY(pictures(page, "agents-empty"));
    }

    // Shown while no tool has sessions: nothing opens, not even for sessions
    // that start later; a page shown with sessions opens the largest tool once.
    void autoExpandOncePerVisit() {
        AgentsPage early(*h_.monitor, clock());
        early.show();
        QVERIFY(QTest::qWaitForWindowExposed(&early));
        const TimePoint now = *h_.clock + 1;
        h_.snapshot->sessions = {claudeSession("c1", 300 * MiB, now - 60, now)};
        h_.snapshot->agentSessions = {agentSession("x1", "Codex", 200 * MiB, now - 60, now),
                                      agentSession("x2", "Codex", 100 * MiB, now - 60, now)};
        h_.analyse();
        QTRY_VERIFY(toolRow(early, "Codex"));
        QVERIFY(early.expanded().empty());

        AgentsPage later(*h_.monitor, clock());
        later.show();
        QVERIFY(QTest::qWaitForWindowExposed(&later));
        QCOMPARE(later.expanded(), std::set<std::string>{"Codex"});
        QTRY_COMPARE(sessionRows(later, "Codex").size(), 2);
        toolRow(later, "Codex")->click(); // the user closes it: it stays closed when shown again
        QTRY_COMPARE(sessionRows(later, "Codex").size(), 0);
        later.hide();
        later.show();
        QVERIFY(QTest::qWaitForWindowExposed(&later));
        QVERIFY(later.expanded().empty());
        h_.snapshot->sessions.clear();
        h_.snapshot->agentSessions.clear();
        h_.analyse();
    }

    void toolsAndSessions() {
        const TimePoint now = *h_.clock + 1;
        const double idle = idleSeconds();
        auto& snap = *h_.snapshot;
        // Claude Code: 11 sessions, c1 the smallest … c11 the largest.
        snap.sessions.clear();
        for (int i = 1; i <= 11; ++i)
            snap.sessions.push_back(claudeSession("c" + std::to_string(i), uint64_t(i) * 100 * MiB, now - 3600, now));
        snap.sessions[0].lastActive = now - idle;     // idle at the threshold
        snap.sessions[1].lastActive = now - idle + 1; // one second short
        snap.sessions[2].startDate = now - 86400;     // not yet "lâu ngày"
        snap.sessions[3].startDate = now - 86401;     // "lâu ngày"
        snap.sessions[4].directory = std::nullopt;    // no folder
        snap.sessions[10].directory = "/home/u/a-very-long-project-name-that-does-not-fit-in-the-row-at-all";
        // Codex: 10 sessions, one run from inside the Claude app.
        snap.agentSessions.clear();
        for (int i = 1; i <= 10; ++i)
            snap.agentSessions.push_back(
                agentSession("x" + std::to_string(i), "Codex", uint64_t(i) * 10 * MiB, now - 600, now));
        snap.agentSessions[9].hostApp = "/opt/Claude";
        snap.apps = {app("Claude", 900 * MiB, 0, 10), app("Cursor", 1200 * MiB, 3, 0)};
        snap.apps[1].app.isFrontmost = true;
        snap.memoryWarnings = {SessionMemoryWarning{"c6", "Claude Code", "shop", 2 * GiB, GrowthKind::large()},
                               SessionMemoryWarning{"x8", "Codex", "web", 2 * GiB, GrowthKind::large()}};
        snap.mcpServers = {mcp("github", "c7"), mcp("filesystem", "c7"), mcp("github", "c8")};
        // A Claude desktop entry whose command notes its arguments.
        const QString marker = data_.path() + "/started";
        writeFile(data_.path() + "/bin/claude",
                  QString("#!/bin/sh\necho \"$@\" > '%1.part' && mv '%1.part' '%1'\n").arg(marker).toUtf8(), true);
        writeFile(data_.path() + "/home/applications/claude.desktop",
                  QString("[Desktop Entry]\nName=Claude\nExec=\"%1/bin/claude\" --from-tray %U\n")
                      .arg(data_.path())
                      .toUtf8());
        h_.analyse();

        AgentsPage page(*h_.monitor, clock());
        page.resize(900, 1500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.expanded(), std::set<std::string>{"Claude Code"}); // the most sessions

        QCOMPARE(statValue(page, "Phiên agent"), QString("21"));
        QCOMPARE(statValue(page, "Phiên rảnh"), QString("1"));
        QCOMPARE(shown<QLabel>(*toolRow(page, "Claude Code"), "toolStatus")->text(), QString("1 rảnh"));
        QCOMPARE(shown<QLabel>(*toolRow(page, "Cursor"), "toolStatus")->text(), QString("Đang dùng"));
        // Drawn in their own colours, not the row button's text colour.
        auto* idleStatus = shown<QLabel>(*toolRow(page, "Claude Code"), "toolStatus");
        QCOMPARE(idleStatus->palette().color(idleStatus->foregroundRole()), Theme::colour("orange"));
        QVERIFY(texts(toolRow(page, "Claude")).contains("Không gồm Codex (100 MB), xem ở Agent dòng lệnh."));
        QVERIFY(texts(page.findChild<QWidget*>("duplicateMCP")).contains("github: 2 bản"));

        // 11 sessions: the 8 largest, then all on request, then 8 again.
        auto rows = sessionRows(page, "Claude Code");
        QCOMPARE(rows.size(), 8);
        QCOMPARE(rows.front()->property("session").toString(), QString("c11"));
        QCOMPARE(rows.back()->property("session").toString(), QString("c4"));
        QCOMPARE(showAll(page, "Claude Code")->text(), QString("Hiện cả 11 phiên"));
        showAll(page, "Claude Code")->click();
        QTRY_COMPARE(sessionRows(page, "Claude Code").size(), 11);
        QCOMPARE(showAll(page, "Claude Code")->text(), QString("Thu gọn"));
        QCOMPARE(page.showAllSessions(), std::set<std::string>{"Claude Code"});

        // 10 sessions: all of them, no toggle.
        toolRow(page, "Codex")->click();
        QTRY_COMPARE(sessionRows(page, "Codex").size(), 10);
        QVERIFY(!showAll(page, "Codex"));
        // A row without sessions does not open, and its chevron is blank.
        toolRow(page, "Claude")->click();
        QCoreApplication::processEvents();
        QCOMPARE(page.expanded(), (std::set<std::string>{"Claude Code", "Codex"}));

        // "lâu ngày" only past a whole day.
        QVERIFY(!sessionRow(page, "c3")->findChild<StatusPill*>("longRunningPill"));
        QCOMPARE(sessionRow(page, "c4")->findChild<StatusPill*>("longRunningPill")->text(), QString("lâu ngày"));
        // Idle at the threshold; one second short is not.
        QVERIFY(shown<QLabel>(*sessionRow(page, "c1"), "sessionStatus")->text().startsWith("Ít CPU"));
        QVERIFY(!shown<QLabel>(*sessionRow(page, "c2"), "sessionStatus")->text().startsWith("Ít CPU"));
        // CPU in the locale's figure format, as on the processes page: "0 %", not "0%".
        QStringList cpuFigures;
        for (auto* label : sessionRow(page, "c1")->findChildren<QLabel*>())
            if (label->text().endsWith('%')) cpuFigures << label->text();
        QCOMPARE(cpuFigures.size(), 1);
        QVERIFY2(QRegularExpression("^\\d+ %$").match(cpuFigures.front()).hasMatch(), qPrintable(cpuFigures.front()));
        // Without a folder: the fallback name and an empty tooltip.
        QCOMPARE(sessionRow(page, "c5")->findChild<QLabel*>("sessionProject")->text(), QString("Không rõ thư mục"));
        QCOMPARE(sessionRow(page, "c5")->toolTip(), QString());
        QCOMPARE(sessionRow(page, "c6")->toolTip(), QString("/home/u/shop"));
        // Memory warnings by agent; the MCP servers a session launched.
        QCOMPARE(sessionRow(page, "c6")->findChild<QLabel*>("sessionMemoryWarning")->text(),
                 QString("RAM đang phình: gõ /exit rồi mở lại bằng claude -c"));
        QCOMPARE(sessionRow(page, "x8")->findChild<QLabel*>("sessionMemoryWarning")->text(),
                 QString("RAM đang phình: thoát phiên rồi mở lại"));
        QVERIFY(!sessionRow(page, "c7")->findChild<QLabel*>("sessionMemoryWarning"));
        QCOMPARE(sessionRow(page, "c7")->findChild<QLabel*>("sessionMCP")->text(),
                 QString("2 MCP (github, filesystem) · 200 MB"));
        QCOMPARE(sessionRow(page, "c8")->findChild<QLabel*>("sessionMCP")->text(), QString("1 MCP (github) · 100 MB"));
        // A long project name is cut, never widening the row.
        QVERIFY(sessionRow(page, "c11")->width() <= page.width());

        // Collapse the long list again; the open rows survive a new snapshot.
        showAll(page, "Claude Code")->click();
        QTRY_COMPARE(sessionRows(page, "Claude Code").size(), 8);
        h_.analyse();
        QTRY_COMPARE(sessionRows(page, "Codex").size(), 10);
        QCOMPARE(sessionRows(page, "Claude Code").size(), 8);

        QTRY_VERIFY(shown<QPushButton>(page, "openClaude")); // once the lookup has found the entry
        QVERIFY(pictures(page, "agents"));

        // "Mở Claude": the desktop entry's command, started for real.
        auto* open = shown<QPushButton>(page, "openClaude");
        QVERIFY(open);
        open->click();
        QTRY_VERIFY(QFile::exists(marker));
        QFile started(marker);
        QVERIFY(started.open(QIODevice::ReadOnly));
        QCOMPARE(started.readAll().trimmed(), QByteArray("--from-tray"));

        // Without a Claude Code tool there is no button.
        snap.sessions.clear();
        h_.analyse();
        QTRY_VERIFY(!toolRow(page, "Claude Code"));
        QVERIFY(!shown<QPushButton>(page, "openClaude"));
    }

    // "Mở Claude" with Claude Code running: absent without the app, there
    // once its desktop entry is installed (at the next visit), and a start
    // that fails says so, the button staying for another try.
    void openClaudeOnlyWhereInstalled() {
        QTemporaryDir machine;
        const QByteArray before[] = {qgetenv("XDG_DATA_HOME"), qgetenv("XDG_DATA_DIRS"), qgetenv("PATH")};
        qputenv("XDG_DATA_HOME", (machine.path() + "/home").toUtf8());
        qputenv("XDG_DATA_DIRS", (machine.path() + "/system").toUtf8());
        qputenv("PATH", (machine.path() + "/bin").toUtf8());
        const TimePoint now = *h_.clock + 1;
        *h_.snapshot = ProcessSnapshot{};
        h_.snapshot->sessions = {claudeSession("c1", 300 * MiB, now - 60, now)};
        h_.analyse();

        AgentsPage page(*h_.monitor, clock());
        page.resize(720, 480);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY(toolRow(page, "Claude Code"));
        QVERIFY(!shown<QPushButton>(page, "openClaude"));

        // Installed, with a program that cannot start: its interpreter is missing.
        writeFile(machine.path() + "/bin/claude-desktop", "#!/nonexistent/interpreter\n", true);
        writeFile(machine.path() + "/system/applications/claude-desktop.desktop",
                  "[Desktop Entry]\nName=Claude\nExec=claude-desktop %u\n");
        QVERIFY(!shown<QPushButton>(page, "openClaude"));
        page.hide();
        page.show();
        QTRY_VERIFY(shown<QPushButton>(page, "openClaude"));
        QVERIFY(!shown<QLabel>(page, "openClaudeError"));
        QTest::mouseClick(shown<QPushButton>(page, "openClaude"), Qt::LeftButton);
        QTRY_VERIFY(shown<QLabel>(page, "openClaudeError"));
        QCOMPARE(shown<QLabel>(page, "openClaudeError")->text(), QString("Không mở được app Claude."));
        QVERIFY(shown<QPushButton>(page, "openClaude"));
        QVERIFY(pictures(page, "agents-open-claude-failed"));

        // Removed again: gone at the next visit.
        QVERIFY(QFile::remove(machine.path() + "/bin/claude-desktop"));
        page.hide();
        page.show();
        QTRY_VERIFY(!shown<QPushButton>(page, "openClaude"));

        qputenv("XDG_DATA_HOME", before[0]);
        qputenv("XDG_DATA_DIRS", before[1]);
        qputenv("PATH", before[2]);
        *h_.snapshot = ProcessSnapshot{};
        h_.analyse();
    }

    // A narrow page: a long project name and the MCP line are cut inside the
    // row, never widening it (the memory advice wraps), and carry their whole
    // text as a tooltip; the MCP line gives up server names before its count
    // and size. Wide again, both are whole and without a tooltip.
    void narrowSessionRowKeepsItsWidth() {
        const TimePoint now = *h_.clock + 1;
        auto& snap = *h_.snapshot;
        snap = ProcessSnapshot{};
        const QString project = "storefront-customer-portal-and-checkout-monorepo";
        snap.sessions = {claudeSession("c1", 1400 * MiB, now - 7200, now, "/home/u/" + project.toStdString())};
        snap.memoryWarnings = {SessionMemoryWarning{"c1", "Claude Code", "shop", 2 * GiB, GrowthKind::large()}};
        snap.mcpServers = {mcp("playwright", "c1"), mcp("filesystem", "c1")};
        h_.analyse();

        AgentsPage page(*h_.monitor, clock());
        page.resize(460, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY(sessionRow(page, "c1"));
        const auto labels = [&] {
            QWidget* row = sessionRow(page, "c1");
            return std::pair{row->findChild<QLabel*>("sessionProject"), row->findChild<QLabel*>("sessionMCP")};
        };
        const QString wholeMCP = "2 MCP (playwright, filesystem) · 200 MB";
        QTRY_VERIFY(labels().first->text() != project);
        auto [name, mcpLine] = labels();
        QWidget* viewport = sessionRow(page, "c1")->parentWidget();
        while (viewport && !qobject_cast<QAbstractScrollArea*>(viewport->parentWidget()))
            viewport = viewport->parentWidget();
        QVERIFY(viewport);
        QVERIFY(sessionRow(page, "c1")->mapTo(viewport, QPoint(sessionRow(page, "c1")->width(), 0)).x() <=
                viewport->width());
        for (QLabel* label : {name, mcpLine})
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
                     qPrintable(label->text()));
        QVERIFY(name->text().startsWith("store") && name->text().endsWith("repo") && name->text().contains(u'…'));
        QCOMPARE(name->toolTip(), project);
        QVERIFY2(mcpLine->text().startsWith("2 MCP (") && mcpLine->text().endsWith("…) · 200 MB"),
                 qPrintable(mcpLine->text()));
        QCOMPARE(mcpLine->toolTip(), wholeMCP);

        page.resize(1100, 700);
        QTRY_COMPARE(labels().first->text(), project);
        std::tie(name, mcpLine) = labels();
        QCOMPARE(name->toolTip(), QString());
        QTRY_COMPARE(mcpLine->text(), wholeMCP);
        QCOMPARE(mcpLine->toolTip(), QString());
        // From the smallest window to a larger one: no blank space is left
        // from the narrow height.
        for (QSize size : {QSize(720, 480), QSize(980, 680)}) {
            page.resize(size);
            QTRY_COMPARE(blankBelowContent(page), 0);
        }
        snap = ProcessSnapshot{};
        h_.analyse();
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(AgentsPageTest)
#include "AgentsPageTest.moc"
