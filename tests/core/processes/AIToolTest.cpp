// AI tool rows: command-line agents with their sessions, AI apps and IDEs
// without the agents they embed, the Cowork machine, and the order of groups.
#include "processes/AITool.hpp"

#include "base/Format.hpp"
#include "base/Localization.hpp"
#include "ByteSizes.hpp"

#include <gtest/gtest.h>

using namespace tolvane;
using Kind = AITool::Kind;

namespace {
using test::GiB;
using test::MiB;

// Names and notes are compared with Vietnamese text, so each test sets the language first instead
// of relying on what an earlier test left behind.
class AITools : public ::testing::Test {
  protected:
    void SetUp() override { Localization::setLanguage(Language::vietnamese); }
};

// Every session uses 2 of cpu, so a merged row shows in its sum how many sessions went in. hostApp
// holds the bundle path of the app that embeds the agent; left out, the agent stands on its own.
AgentSession agent(std::string id, std::string tool, uint64_t footprint, TimePoint start, TimePoint lastActive,
                   std::optional<std::string> hostApp = std::nullopt) {
    AgentSession s;
    s.id = std::move(id);
    s.tool = std::move(tool);
    s.footprint = footprint;
    s.cpu = 2;
    s.startDate = start;
    s.lastActive = lastActive;
    s.hostApp = std::move(hostApp);
    return s;
}

// The pid, directory and lastActive (start + 5) are filled in so that the conversion to an
// AgentSession can be compared as a whole value.
ClaudeCodeSession claude(std::string id, uint64_t footprint, TimePoint start) {
    ClaudeCodeSession s;
    s.id = std::move(id);
    s.pid = 42;
    s.footprint = footprint;
    s.cpu = 1;
    s.startDate = start;
    s.lastActive = start + 5;
    s.directory = "/home/u/shop";
    return s;
}

AppUsage app(std::string name, std::string bundlePath, uint64_t footprint, double cpu = 4) {
    AppUsage a;
    a.app.name = std::move(name);
    a.app.bundlePath = std::move(bundlePath);
    a.footprint = footprint;
    a.cpu = cpu;
    a.startDate = 10;
    a.lastActive = 20;
    return a;
}

// The kind is kept beside the name because one name can head two rows: Codex appears both as a
// command-line agent and as an IDE.
std::vector<std::pair<std::string, Kind>> rows(const std::vector<AITool>& list) {
    std::vector<std::pair<std::string, Kind>> out;
    for (const auto& t : list) out.emplace_back(t.name, t.kind);
    return out;
}
} // namespace

TEST_F(AITools, KindsAndNames) {
    EXPECT_EQ(AIToolKind::name(Kind::cli), "Agent dòng lệnh");
    EXPECT_EQ(AIToolKind::name(Kind::apps), "App AI");
    EXPECT_EQ(AIToolKind::name(Kind::ide), "IDE có AI");
    EXPECT_EQ(AIToolKind::fromRaw(2), Kind::ide);
    // Numbers outside the kinds on either side give nullopt, not a Kind with no name.
    EXPECT_EQ(AIToolKind::fromRaw(3), std::nullopt);
    EXPECT_EQ(AIToolKind::fromRaw(-1), std::nullopt);
    // The sizes of both lists are pinned, so adding or dropping a known app has to be matched
    // here.
    EXPECT_EQ(AIToolBuilder::aiApps().size(), 12u);
    EXPECT_EQ(AIToolBuilder::ide().size(), 11u);
}

TEST_F(AITools, NothingRunningGivesNoRows) {
    ProcessSnapshot s;
    // Safari is no AI app, and the lower-case "cursor" gets no row either, though "Cursor" does in
    // the ordering test.
    s.apps = {app("Safari", "/Applications/Safari.app", GiB), app("cursor", "/opt/cursor", GiB)};
    EXPECT_TRUE(AIToolBuilder::from(s).empty());
}

TEST_F(AITools, SessionsOfOneToolFormOneRow) {
    ProcessSnapshot s;
    s.sessions = {claude("1@100", 300 * MiB, 100)};
    s.agentSessions = {agent("agent:2@50", "Codex", 200 * MiB, 50, 400),
                       agent("agent:3@20", "Codex", 100 * MiB, 20, 90)};
    const auto list = AIToolBuilder::from(s);
    // Both rows come to 300 MiB, so size does not settle their order; Claude Code comes first.
    ASSERT_EQ(rows(list),
              (std::vector<std::pair<std::string, Kind>>{{"Claude Code", Kind::cli}, {"Codex", Kind::cli}}));

    const AITool& codex = list[1];
    // A row adds up memory and cpu but spans the times: 200 + 100 = 300 MiB, 2 + 2 = 4, the
    // earlier start of 50 and 20, and the later activity of 400 and 90.
    EXPECT_EQ(codex.footprint, 300 * MiB);
    EXPECT_EQ(codex.cpu, 4);
    EXPECT_EQ(codex.startDate, 20);
    EXPECT_EQ(codex.lastActive, 400);
    ASSERT_EQ(codex.sessions.size(), 2u);
    // The session that started first leads, although it was listed second and is the smaller one.
    EXPECT_EQ(codex.sessions[0].id, "agent:3@20");
    EXPECT_FALSE(codex.bundlePath);
    EXPECT_FALSE(codex.note);

    // Claude Code sessions arrive as a type of their own and must come out in the common one, with
    // the tool name added. Whole values are compared, so hostApp has to stay unset, and lastActive
    // is 100 + 5.
    AgentSession converted;
    converted.id = "1@100";
    converted.pid = 42;
    converted.tool = "Claude Code";
    converted.directory = "/home/u/shop";
    converted.footprint = 300 * MiB;
    converted.cpu = 1;
    converted.startDate = 100;
    converted.lastActive = 105;
    EXPECT_EQ(list[0].sessions, std::vector<AgentSession>{converted});
}

TEST_F(AITools, AppsLeaveOutTheAgentsTheyEmbed) {
    ProcessSnapshot s;
    s.apps = {app("Codex", "/Applications/Codex.app", 900 * MiB, 5),
              app("ChatGPT", "/Applications/ChatGPT.app", 1 * GiB, 1)};
    // An agent is tied to its app by bundle path and not by name: the second one is a Codex agent
    // that lives inside ChatGPT, and it has to be taken off ChatGPT.
    s.agentSessions = {agent("agent:embedded:1@1", "Codex", 512 * MiB, 1, 2, "/Applications/Codex.app"),
                       agent("agent:embedded:2@1", "Codex", 1 * GiB, 1, 2, "/Applications/ChatGPT.app")};
    const auto list = AIToolBuilder::from(s);
    ASSERT_EQ(rows(list), (std::vector<std::pair<std::string, Kind>>{
                              {"Codex", Kind::cli}, {"ChatGPT", Kind::apps}, {"Codex", Kind::ide}}));

    // The embedded agent's share is taken off the app: 900 - 512 = 388 MiB, and cpu 5 - 2 = 3.
    EXPECT_EQ(list[2].footprint, 388 * MiB);
    EXPECT_EQ(list[2].cpu, 3);
    EXPECT_EQ(list[2].note, "Không gồm Codex (" + Format::bytes(512 * MiB, 1) + "), xem ở Agent dòng lệnh.");
    EXPECT_EQ(Format::bytes(512 * MiB, 1), "512 MB");
    EXPECT_EQ(list[2].bundlePath, "/Applications/Codex.app");

    EXPECT_EQ(list[1].footprint, 0u); // never below zero
    // Here cpu would be 1 - 2 = -1 and is held at 0, while the footprint reaches zero exactly, 1
    // GiB less 1 GiB.
    EXPECT_EQ(list[1].cpu, 0);
    EXPECT_EQ(list[1].note, "Không gồm Codex (" + Format::bytes(GiB, 1) + "), xem ở Agent dòng lệnh.");
    // What was taken off the two apps turns up here, 512 + 1024 MiB, so no agent's memory is lost
    // or counted twice across the rows.
    EXPECT_EQ(list[0].footprint, 1536 * MiB);
}

TEST_F(AITools, CoworkRowFollowsTheClaudeApp) {
    ProcessSnapshot s;
    s.timestamp = 10000;
    s.apps = {app("Claude", "/Applications/Claude.app", 400 * MiB)};
    EXPECT_EQ(AIToolBuilder::from(s).size(), 1u);

    // The machine started at 6400 and the reading is stamped 10000, a difference of 3600 seconds,
    // which the note below words as one hour.
    s.groups = {{WorkCategory::claude, 0, 0, 0, {{WorkCategory::claude, "Máy ảo Claude", 0, 3, 1, 6400, 9000}}}};
    EXPECT_EQ(AIToolBuilder::from(s).size(), 1u); // an idle machine with no memory is not shown

    s.groups[0].items[0].footprint = 4 * GiB;
    const auto list = AIToolBuilder::from(s);
    ASSERT_EQ(list.size(), 2u);
    // The machine's row is larger than the app's own, so it sorts first within the group.
    EXPECT_EQ(list[0], (AITool{"Claude: máy ảo Cowork",
                               Kind::apps,
                               "/Applications/Claude.app",
                               4 * GiB,
                               3,
                               {},
                               6400,
                               9000,
                               false,
                               "Máy ảo Cowork của app Claude, đã chạy 1 giờ. Thoát app Claude (Ctrl+Q) khi không "
                               "dùng Cowork để trả RAM."}));
    EXPECT_EQ(list[1].name, "Claude");
    EXPECT_EQ(list[1].footprint, 400 * MiB);

    // A smaller machine keeps its place right after the app.
    s.groups[0].items[0].footprint = 400 * MiB;
    // Both rows now hold 400 MiB, so this is a tie, and a tie leaves the machine after the app.
    EXPECT_EQ(rows(AIToolBuilder::from(s)), (std::vector<std::pair<std::string, Kind>>{
                                                {"Claude", Kind::apps}, {"Claude: máy ảo Cowork", Kind::apps}}));

    // Only an app named exactly "Claude" brings the machine's row.
    s.apps[0].app.name = "claude";
    // The machine still holds 400 MiB, yet without a matching app neither row appears.
    EXPECT_TRUE(AIToolBuilder::from(s).empty());
}

TEST_F(AITools, GroupsInOrderAndLargestFirstWithinEach) {
    ProcessSnapshot s;
    s.apps = {app("Zed", "/a/Zed.app", 3 * GiB), app("Ollama", "/a/Ollama.app", 100 * MiB),
              app("Cursor", "/a/Cursor.app", 5 * GiB), app("LM Studio", "/a/LM Studio.app", 2 * GiB),
              app("Gemini", "/a/Gemini.app", 2 * GiB)};
    s.agentSessions = {agent("agent:1@1", "Aider", 10 * MiB, 1, 1), agent("agent:2@1", "Gemini CLI", 20 * MiB, 1, 1)};
    // Kind outranks size: Gemini CLI with 20 MiB stands above Cursor with 5 GiB. LM Studio and
    // Gemini tie at 2 GiB and come out in the order in which they were given.
    EXPECT_EQ(rows(AIToolBuilder::from(s)), (std::vector<std::pair<std::string, Kind>>{{"Gemini CLI", Kind::cli},
                                                                                       {"Aider", Kind::cli},
                                                                                       {"LM Studio", Kind::apps},
                                                                                       {"Gemini", Kind::apps},
                                                                                       {"Ollama", Kind::apps},
                                                                                       {"Cursor", Kind::ide},
                                                                                       {"Zed", Kind::ide}}));
}
