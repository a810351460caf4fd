// The agents page's rules without widgets: the idle boundary, what the page
// shows for a reading (sessions of every tool, idle count, the tools' memory,
// MCP servers in several copies, the tool groups in their order, the empty
// text and "Mở Claude"), and what a session row adds under its name (the
// "lâu ngày" boundary, the memory warning, the MCP servers it started).
#include "agents/AgentsModel.hpp"

#include "ByteSizes.hpp"

#include <QtTest>

using namespace tolvane;
using namespace tolvane::AgentsModel;

namespace {

using test::MiB;
// Fixed instead of read from the clock, so the results don't depend on when the test runs. It is
// large enough that the earliest time derived from it, 86,401 seconds before, is still positive
// (13,599).
constexpr TimePoint now = 100'000;
// In minutes, while the times are in seconds: the boundary lies at 30 * 60 = 1800 seconds without
// activity.
constexpr double idleMinutes = 30;

// Opened one hour before `now`, which is well short of a day, so a test about long-running
// sessions has to set `startDate` itself.
AgentSession session(const std::string& id, TimePoint lastActive, uint64_t footprint = 100 * MiB) {
    AgentSession s;
    s.id = id;
    s.tool = "Claude Code";
    s.footprint = footprint;
    s.startDate = now - 3600;
    s.lastActive = lastActive;
    return s;
}

// The tool's footprint is given separately and is not the sum of its sessions' footprints, so the
// two can differ on purpose in a row.
AITool tool(const std::string& name, AITool::Kind kind, uint64_t footprint, std::vector<AgentSession> sessions = {}) {
    AITool t;
    t.name = name;
    t.kind = kind;
    t.footprint = footprint;
    t.sessions = std::move(sessions);
    return t;
}

// The footprint is part of the id, so copies of one server need different footprints to get
// different ids. Without a `sessionID` the server has no origin and belongs to no session.
MCPServer server(const std::string& name, uint64_t footprint, std::optional<std::string> sessionID = std::nullopt) {
    MCPServer s;
    s.id = "mcp:" + name + std::to_string(footprint);
    s.name = name;
    s.footprint = footprint;
    if (sessionID) s.origin = ProcessOrigin{"Claude Code", std::nullopt, *sessionID, std::nullopt};
    return s;
}

// Flattens each group to its kind's number and its tool names in order, such as "0:Codex;Claude
// Code;", so one comparison checks grouping and both orders. The expected strings therefore depend
// on the numeric values of the kinds.
std::vector<std::string> names(const std::vector<Group>& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) {
        out.push_back(std::to_string(int(g.kind)) + ":");
        for (const auto& t : g.tools) out.back() += t.name + ";";
    }
    return out;
}

} // namespace

// QFETCH and addColumn pass these types through QVariant, which needs them declared as metatypes.
// The macro has to stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(std::vector<AITool>)
Q_DECLARE_METATYPE(std::vector<MCPServer>)
Q_DECLARE_METATYPE(std::vector<std::string>)

class AgentsModelTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void idleBoundary_data() {
        QTest::addColumn<double>("quietFor");
        QTest::addColumn<bool>("isIdle");
        QTest::newRow("a second short") << idleMinutes * 60 - 1 << false;
        // The boundary is inclusive: 1800 seconds of quiet is already idle, 1799 is not.
        QTest::newRow("exactly the threshold") << idleMinutes * 60 << true;
        QTest::newRow("long quiet") << 86400.0 << true;
        QTest::newRow("active now") << 0.0 << false;
    }
    void idleBoundary() {
        QFETCH(double, quietFor);
        QFETCH(bool, isIdle);
        QCOMPARE(idle(session("a", now - quietFor), idleMinutes, now), isIdle);
        // The same session goes through the page as well, so its idle count must follow the same
        // boundary as `idle`.
        const auto p =
            page({tool("Claude Code", AITool::Kind::cli, 0, {session("a", now - quietFor)})}, {}, idleMinutes, now);
        QCOMPARE(p.idleSessions, int64_t(isIdle ? 1 : 0));
    }

    void pageOfAReading_data() {
        QTest::addColumn<std::vector<AITool>>("tools");
        QTest::addColumn<std::vector<MCPServer>>("servers");
        QTest::addColumn<int>("sessions");
        QTest::addColumn<int>("idleSessions");
        QTest::addColumn<quint64>("footprint");
        QTest::addColumn<std::vector<std::string>>("groups");
        QTest::addColumn<int>("duplicates");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("offersClaude");
        QTest::newRow("nothing running") << std::vector<AITool>{} << std::vector<MCPServer>{} << 0 << 0 << quint64(0)
                                         << std::vector<std::string>{} << 0 << true << false;
        // Idle are c2 (7200 seconds quiet) and k1 (exactly 1800), but not c1, which makes 2 of 3.
        // The footprint is 300 + 200 + 900 + 150 + 400 = 1950 MiB from the tools alone; the
        // sessions' 100 MiB each are not added again.
        QTest::newRow("every kind, sessions of two agents, in the reading's order")
            << std::vector<AITool>{tool("Codex", AITool::Kind::cli, 300 * MiB,
                                        {session("c1", now), session("c2", now - 7200)}),
                                   tool("Claude Code", AITool::Kind::cli, 200 * MiB, {session("k1", now - 1800)}),
                                   tool("Ollama", AITool::Kind::apps, 900 * MiB),
                                   tool("Zed", AITool::Kind::ide, 150 * MiB),
                                   tool("Claude", AITool::Kind::apps, 400 * MiB)}
            << std::vector<MCPServer>{} << 3 << 2 << quint64(1950 * MiB)
            << std::vector<std::string>{"0:Codex;Claude Code;", "1:Ollama;Claude;", "2:Zed;"} << 0 << false << true;
        QTest::newRow("the Claude app alone offers no Claude: only Claude Code does")
            << std::vector<AITool>{tool("Claude", AITool::Kind::apps, 400 * MiB)} << std::vector<MCPServer>{} << 0 << 0
            << quint64(400 * MiB) << std::vector<std::string>{"1:Claude;"} << 0 << false << false;
        // Two copies of "github" make one duplicate entry, and the single "filesystem" makes none.
        // Servers alone leave the page empty, and their 90 MiB stay out of the tools' footprint.
        QTest::newRow("MCP servers in several copies, tools or not")
            << std::vector<AITool>{}
            << std::vector<MCPServer>{server("github", 40 * MiB), server("github", 30 * MiB),
                                      server("filesystem", 20 * MiB)}
            << 0 << 0 << quint64(0) << std::vector<std::string>{} << 1 << true << false;
    }
    void pageOfAReading() {
        QFETCH(std::vector<AITool>, tools);
        QFETCH(std::vector<MCPServer>, servers);
        QFETCH(int, sessions);
        QFETCH(int, idleSessions);
        QFETCH(quint64, footprint);
        QFETCH(std::vector<std::string>, groups);
        QFETCH(int, duplicates);
        QFETCH(bool, empty);
        QFETCH(bool, offersClaude);
        const auto p = page(tools, servers, idleMinutes, now);
        QCOMPARE(int(p.sessions.size()), sessions);
        QCOMPARE(p.idleSessions, int64_t(idleSessions));
        QCOMPARE(p.toolsFootprint, footprint);
        QCOMPARE(names(p.groups), groups);
        QCOMPARE(int(p.duplicates.size()), duplicates);
        QCOMPARE(p.empty, empty);
        QCOMPARE(p.offersClaude, offersClaude);
        // The headroom estimate counts every tool's sessions, tool by tool.
        std::vector<AgentSession> all;
        // The expected list joins the sessions in the order of the tools, and within a tool in the
        // order given, so a page that sorted or dropped any would fail here.
        for (const auto& t : tools) all.insert(all.end(), t.sessions.begin(), t.sessions.end());
        QCOMPARE(p.sessions, all);
    }

    void sessionExtras_data() {
        QTest::addColumn<double>("openFor");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<std::vector<MCPServer>>("servers");
        QTest::addColumn<bool>("longRunning");
        QTest::addColumn<std::vector<std::string>>("mcpNames");
        QTest::addColumn<quint64>("mcpFootprint");
        // Exclusive, unlike the idle boundary: 86,400 seconds is not yet long, 86,401 is.
        QTest::newRow("a day exactly: not yet long")
            << 86400.0 << false << std::vector<MCPServer>{} << false << std::vector<std::string>{} << quint64(0);
        QTest::newRow("a second past a day")
            << 86401.0 << false << std::vector<MCPServer>{} << true << std::vector<std::string>{} << quint64(0);
        // Only the servers whose origin names session "s" count: 40 + 20 = 60 MiB, with the names
        // in input order. "slack" belongs to another session and "orphan" has no origin.
        QTest::newRow("warned, with its own servers only")
            << 60.0 << true
            << std::vector<MCPServer>{server("github", 40 * MiB, "s"), server("slack", 10 * MiB, "other"),
                                      server("filesystem", 20 * MiB, "s"), server("orphan", 5 * MiB)}
            << false << std::vector<std::string>{"github", "filesystem"} << quint64(60 * MiB);
    }
    void sessionExtras() {
        QFETCH(double, openFor);
        QFETCH(bool, warned);
        QFETCH(std::vector<MCPServer>, servers);
        QFETCH(bool, longRunning);
        QFETCH(std::vector<std::string>, mcpNames);
        QFETCH(quint64, mcpFootprint);
        auto s = session("s", now);
        s.startDate = now - openFor;
        // A warning for another session is present in every row, so the rows without a warning of
        // their own show that it is matched by session id and not by the list being non-empty.
        std::vector<SessionMemoryWarning> warnings{{"other", "Claude Code", std::nullopt, 0, {}}};
        if (warned) warnings.push_back({"s", "Claude Code", std::nullopt, 0, {}});
        // The qualifier is needed: inside this slot the plain name would find the slot itself.
        const auto extras = AgentsModel::sessionExtras(s, servers, warnings, now);
        QCOMPARE(extras.longRunning, longRunning);
        QCOMPARE(extras.memoryWarning, warned);
        QCOMPARE(extras.mcpNames, mcpNames);
        QCOMPARE(extras.mcpFootprint, mcpFootprint);
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(AgentsModelTest)
#include "AgentsModelTest.moc"
