// Real tolvane-mcp servers on one hub folder whose state.json is lost,
// emptied, put back from an older copy, hand-made with something stored twice,
// or counted up to its limit while they run: no server ever acts on an agent
// record another server made, and no agent loses a registration to a state
// the hub wrote itself.
#include "base/Files.hpp"
#include "MCPProcess.hpp"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tolvane;
using namespace tolvane::test;
using json = nlohmann::json;

namespace {

const std::string expired = "Registration expired. Call register_agent again.";
const std::string notRegistered = "Call register_agent first.";

std::string registerAs(MCPProcess& server, const std::string& tool) {
    return server.payload("register_agent", {{"tool", tool}, {"project", "web"}})["agent_id"];
}

std::vector<std::string> setAsideFiles(const MCPFolders& folders) {
    std::vector<std::string> names;
    for (const auto& name : Files::list(folders.agents()))
        if (name.starts_with("state.json.bad-")) names.push_back(name);
    return names;
}

} // namespace

// Agent A holds a registration and a slot when the state file goes; the next
// agent gets an id A never held, and A, whose record went with the file, is
// told to register again instead of acting under someone else's record.
TEST(MCPHubDamage, ALostEmptiedOrOlderStateNeverHandsOutAnIdInUse) {
    enum class Loss { deleted, emptied, olderCopy };
    for (const Loss loss : {Loss::deleted, Loss::emptied, Loss::olderCopy}) {
        SCOPED_TRACE(static_cast<int>(loss));
        MCPFolders folders;
        MCPProcess a(folders.env()), b(folders.env()), c(folders.env());
        const std::string state = folders.file("state.json");
        std::string older;
        if (loss == Loss::olderCopy) {
            registerAs(c, "gemini");
            older = *Files::read(state); // holds c alone
        }
        const std::string aID = registerAs(a, "claude");
        const std::string slot = a.payload("acquire_slot", {{"kind", "docker"}})["slot"]["slot_id"];

        if (loss == Loss::deleted) ASSERT_EQ(::unlink(state.c_str()), 0);
        else ASSERT_TRUE(Files::writeAtomically(state, older));

        const std::string bID = registerAs(b, "codex");
        EXPECT_NE(bID, aID);
        EXPECT_EQ(b.payload("my_slots")["slots"], json::array());
        EXPECT_EQ(a.failure("acquire_slot", {{"kind", "docker"}}), expired);
        EXPECT_EQ(a.failure("my_slots"), notRegistered);

        // From here on the hub is one again: one turn at a time, new ids for all.
        EXPECT_EQ(b.payload("acquire_slot", {{"kind", "docker"}})["slot"]["status"], "granted");
        const std::string again = registerAs(a, "claude");
        EXPECT_NE(again, aID);
        EXPECT_NE(again, bID);
        EXPECT_EQ(a.payload("acquire_slot", {{"kind", "docker"}})["slot"]["status"], "queued");
    }
}

// Even when the hub keeps no trace of the ids it handed out (the state and
// the file of the highest id handed out are both gone), a server whose id another server's new record now carries
// does not act on that record: it is told to register again.
TEST(MCPHubDamage, AServerNeverActsOnARecordAnotherServerMade) {
    MCPFolders folders;
    MCPProcess a(folders.env()), b(folders.env());
    const std::string aID = registerAs(a, "claude");
    for (const char* name : {"state.json", "last-agent-id.txt"}) ASSERT_EQ(::unlink(folders.file(name).c_str()), 0);

    ASSERT_EQ(registerAs(b, "codex"), aID) << "the ids must meet for this test";
    const std::string slot = b.payload("acquire_slot", {{"kind", "docker"}})["slot"]["slot_id"];
    const std::string expires = b.payload("my_slots")["slots"][0]["expires_at"];

    // The first call of A after the loss, whichever it is, finds that the record is not its own.
    EXPECT_EQ(a.failure("release_slot", {{"slot_id", slot}}), expired);
    EXPECT_EQ(a.failure("acquire_slot", {{"kind", "docker"}}), notRegistered);
    const auto mine = b.payload("my_slots");
    ASSERT_EQ(mine["slots"].size(), 1u);
    EXPECT_EQ(mine["slots"][0]["slot_id"], slot);
    EXPECT_EQ(mine["slots"][0]["expires_at"], expires);

    const std::string again = registerAs(a, "claude");
    EXPECT_NE(again, aID);
    EXPECT_EQ(a.payload("acquire_slot", {{"kind", "docker"}})["slot"]["status"], "queued");
    EXPECT_EQ(b.payload("release_slot", {{"slot_id", slot}}), json({{"status", "released"}}));
    EXPECT_EQ(a.payload("acquire_slot", {{"kind", "docker"}})["slot"]["status"], "granted");
}

// Two agents of one id, two notes of one number, a key given twice: the file
// is damage, set aside with its bytes and named in the notice, never read as
// whichever copy happens to come last.
TEST(MCPHubDamage, AStateWithAnythingTwiceIsSetAsideWithItsBytes) {
    struct Case {
        const char* name;
        std::string (*spoil)(const std::string& stored);
    };
    const Case cases[] = {
        {"an agent twice",
         [](const std::string& stored) {
             auto j = json::parse(stored);
             j["agents"].push_back(j["agents"][0]);
             return j.dump();
         }},
        {"a note number twice",
         [](const std::string& stored) {
             auto j = json::parse(stored);
             j["messages"].push_back(j["messages"][0]);
             return j.dump();
         }},
        {"slots twice",
         [](const std::string& stored) { return stored.substr(0, stored.size() - 1) + R"(,"slots":[]})"; }},
        {"a key of a slot twice",
         [](const std::string& stored) {
             std::string text = stored;
             const std::string kind = R"("kind":"docker")";
             return text.replace(text.find(kind), kind.size(), R"("kind":"other",)" + kind);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MCPFolders folders;
        MCPProcess a(folders.env()), b(folders.env());
        const std::string aID = registerAs(a, "claude");
        a.payload("acquire_slot", {{"kind", "docker"}});
        a.payload("post_message", {{"text", "building"}});
        const std::string spoilt = c.spoil(*Files::read(folders.file("state.json")));
        ASSERT_TRUE(Files::writeAtomically(folders.file("state.json"), spoilt));

        EXPECT_EQ(b.payload("slots")["slots"], json::array());
        const auto aside = setAsideFiles(folders);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(Files::read(folders.file(aside[0])), spoilt);
        EXPECT_EQ(Files::read(folders.file("corrupt-notice.txt")), aside[0]);
        EXPECT_EQ(a.failure("heartbeat"), expired);
        EXPECT_NE(registerAs(b, "codex"), aID);
    }
}

// The counter stops at the largest number a JSON reader keeps exactly: the
// last id is handed out, the next change that needs one is refused with a
// reason, and every agent keeps its registration and slot. Before, the
// counter passed the limit, the hub took its own file for damage, set it
// aside and dropped every agent.
TEST(MCPHubDamage, ACounterAtItsLimitRefusesNewIdsAndKeepsEveryAgent) {
    constexpr int64_t limit = int64_t(1) << 53;
    MCPFolders folders;
    MCPProcess a(folders.env()), b(folders.env()), c(folders.env());
    registerAs(a, "claude");
    const std::string slot = a.payload("acquire_slot", {{"kind", "docker"}})["slot"]["slot_id"];
    auto j = json::parse(*Files::read(folders.file("state.json")));
    j["seq"] = limit - 1;
    ASSERT_TRUE(Files::writeAtomically(folders.file("state.json"), j.dump()));

    EXPECT_EQ(registerAs(b, "codex"), "a" + std::to_string(limit));
    const std::string refused = "The agent hub could not save its state (no new id can be handed out). Retry later.";
    EXPECT_EQ(c.failure("register_agent", {{"tool", "gemini"}, {"project", "docs"}}), refused);
    EXPECT_EQ(b.failure("post_message", {{"text", "hello"}}), refused);
    EXPECT_EQ(b.failure("acquire_slot", {{"kind", "other"}}), refused);

    EXPECT_EQ(a.payload("heartbeat"), json({{"ok", true}}));
    EXPECT_EQ(b.payload("heartbeat"), json({{"ok", true}}));
    EXPECT_EQ(a.payload("my_slots")["slots"][0]["slot_id"], slot);
    EXPECT_EQ(json::parse(*Files::read(folders.file("state.json")))["seq"], limit);
    EXPECT_FALSE(Files::exists(folders.file("corrupt-notice.txt")));
    EXPECT_EQ(setAsideFiles(folders), std::vector<std::string>{});
    EXPECT_EQ(a.payload("release_slot", {{"slot_id", slot}}), json({{"status", "released"}}));
}
