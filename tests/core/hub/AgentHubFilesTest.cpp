// The hub folder as a careless user or another program may leave it: FIFOs,
// folders and symlinks where files belong, loose modes, a folder of another
// user, a full disk, leftovers of killed writers, a lock holder that stops.
#include "hub/AgentHub.hpp"
#include "base/Files.hpp"
#include "HubTestSupport.hpp"
#include "TestSupport.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace tolvane;
using test::allAlive;
using test::FullDisk;
using test::modeOf;

namespace {

constexpr TimePoint T0 = 1772357400; // 2026-03-01T09:30:00Z

bool isRegular(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> setAside(const AgentHub& hub) {
    std::vector<std::string> out;
    for (const auto& name : Files::list(hub.directory()))
        if (name.starts_with("state.json.bad-")) out.push_back(name);
    return out;
}

std::optional<HubError> errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const HubError& e) {
        return e;
    }
    return std::nullopt;
}

size_t threadCount() {
    size_t n = 0;
    for (const auto& name : Files::list("/proc/self/task")) n += !name.empty();
    return n;
}

class AgentHubFilesTest : public ::testing::Test {
  protected:
    AgentHubFilesTest() : hub(dir.path() + "/agents", allAlive(), 5.0) { Files::ensureDirectory(hub.directory()); }
    std::string registerOne(AgentHub& on, TimePoint now, int32_t pid = 1) {
        return std::get<AgentHub::Registered>(
                   on.registerAgent("claude", "p", std::nullopt, pid, std::nullopt, std::nullopt, now))
            .agent.id;
    }
    std::string registerOne(TimePoint now, int32_t pid = 1) { return registerOne(hub, now, pid); }
    test::TempDir dir;
    AgentHub hub;
};

} // namespace

// Whatever stands at state.json instead of a readable state file is set aside
// once the fresh state is written; nothing is waited on, followed or lost.
TEST_F(AgentHubFilesTest, OddThingsAtTheStateFileAreSetAsideNeverWaitedOnOrFollowed) {
    const std::string outside = dir.path() + "/outside.json";
    const struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"folder", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); }},
        {"dangling symlink",
         [&](const std::string& p) { ASSERT_EQ(::symlink((outside + ".none").c_str(), p.c_str()), 0); }},
        {"symlink to a state",
         [&](const std::string& p) {
             ASSERT_TRUE(Files::writeAtomically(
                 outside, R"({"agents":[],"messages":[],"queue":[],"released":[],"seq":5,"slots":[]})"));
             ASSERT_EQ(::symlink(outside.c_str(), p.c_str()), 0);
         }},
        {"over 16 MiB",
         [](const std::string& p) {
             const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT, 0600);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::ftruncate(fd, off_t(AgentHub::maxStateBytes) + 1), 0);
             ::close(fd);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir folder;
        AgentHub fresh(folder.path(), allAlive(), 5.0);
        Files::ensureDirectory(folder.path());
        c.make(fresh.stateFile());
        const std::string before = Files::read(outside).value_or("");

        const std::string id = registerOne(fresh, T0);
        EXPECT_TRUE(isRegular(fresh.stateFile()));
        ASSERT_EQ(fresh.read().agents.size(), 1u);
        EXPECT_EQ(fresh.read().agents[0].id, id);
        EXPECT_GT(std::stoll(id.substr(1)), int64_t(T0) - 1); // no id of what was there comes back
        EXPECT_EQ(setAside(fresh).size(), 1u);
        EXPECT_EQ(Files::read(fresh.corruptionNotice()), setAside(fresh).at(0));
        EXPECT_EQ(Files::read(outside).value_or(""), before); // a symlink's target is never written
    }
}

TEST_F(AgentHubFilesTest, OddPolicyAndStatusFilesCountAsMissing) {
    ASSERT_EQ(::mkfifo(hub.policyFile().c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", hub.statusFile().c_str()), 0);
    EXPECT_EQ(hub.loadPolicy(), AgentPolicy{});
    EXPECT_EQ(hub.freshStatus(15, T0), std::nullopt);

    ::unlink(hub.policyFile().c_str());
    ASSERT_EQ(::symlink("/dev/zero", hub.policyFile().c_str()), 0);
    EXPECT_EQ(hub.loadPolicy(), AgentPolicy{});
    ::unlink(hub.policyFile().c_str());
    const int fd = ::open(hub.policyFile().c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(AgentHub::maxSmallFileBytes) + 1), 0);
    ::close(fd);
    EXPECT_EQ(hub.loadPolicy(), AgentPolicy{});
}

TEST_F(AgentHubFilesTest, SymlinksPlantedInTheFolderAreNeverWrittenThrough) {
    const std::string victim = dir.path() + "/victim.txt";
    ASSERT_TRUE(Files::writeAtomically(victim, "precious\n"));
    ASSERT_EQ(::symlink(victim.c_str(), hub.logFile().c_str()), 0);
    const std::string created = dir.path() + "/created-by-lock";
    ASSERT_EQ(::symlink(created.c_str(), (hub.directory() + "/.lock").c_str()), 0);

    registerOne(T0);
    hub.log("a1", "heartbeat", "x", T0);

    EXPECT_EQ(Files::read(victim), "precious\n");
    EXPECT_FALSE(Files::exists(created));
    EXPECT_TRUE(isRegular(hub.directory() + "/.lock"));
    EXPECT_EQ(hub.read().agents.size(), 1u);
}

TEST_F(AgentHubFilesTest, LooseModesAreTightened) {
    registerOne(T0);
    ASSERT_TRUE(hub.savePolicy(AgentPolicy{}));
    ASSERT_EQ(::chmod(hub.directory().c_str(), 0777), 0);
    for (const auto& f : {hub.stateFile(), hub.policyFile(), hub.directory() + "/.lock"})
        ASSERT_EQ(::chmod(f.c_str(), 0666), 0);

    hub.loadPolicy();
    hub.update(T0, [](HubState& s) { s.seq += 1; }); // a change, so the lock is taken too

    EXPECT_EQ(modeOf(hub.directory()), 0700u);
    for (const auto& f : {hub.stateFile(), hub.policyFile(), hub.directory() + "/.lock"})
        EXPECT_EQ(modeOf(f), 0600u) << f;
}

TEST_F(AgentHubFilesTest, FolderOfAnotherUserIsRefusedByName) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
    ASSERT_EQ(::chown(hub.directory().c_str(), 65534, 65534), 0);
    const auto error = errorOf([&] { registerOne(T0); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), HubError::Code::foreignFolder);
    EXPECT_EQ(error->detail(), hub.directory());
    EXPECT_FALSE(Files::exists(hub.stateFile()));
}

TEST_F(AgentHubFilesTest, TemporariesOfKilledWritersAreSweptAfterAnHour) {
    // Every file the hub writes whole, and what writes it.
    const std::pair<std::string, std::function<void()>> writers[] = {
        {hub.stateFile(), [&] { registerOne(T0); }},
        {hub.policyFile(), [&] { ASSERT_TRUE(hub.savePolicy(AgentPolicy{})); }},
        {hub.statusFile(), [&] { ASSERT_TRUE(hub.saveStatus(MachineStatus{})); }},
    };
    const timeval twoHoursAgo[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
    for (const auto& [file, write] : writers) {
        SCOPED_TRACE(file);
        const std::string old = file + ".tmp-1-2-3";
        const std::string recent = file + ".tmp-4-5-6";
        ASSERT_TRUE(Files::writeAtomically(old, "{"));
        ASSERT_TRUE(Files::writeAtomically(recent, "{"));
        ASSERT_EQ(::utimes(old.c_str(), twoHoursAgo), 0);

        write();
        EXPECT_FALSE(Files::exists(old));
        EXPECT_TRUE(Files::exists(recent)); // may belong to a writer at work right now
    }
}

// A stopped lock holder makes every change answer "busy"; waiting starts no
// thread and leaves no descriptor behind.
TEST_F(AgentHubFilesTest, BusyAnswersLeaveNoWaiterBehindWhileTheHolderIsStopped) {
    const int fd = ::open((hub.directory() + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    AgentHub bounded(hub.directory(), allAlive(), 0.02);
    const size_t before = threadCount();
    const size_t descriptors = Files::list("/proc/self/fd").size();
    for (int i = 0; i < 20; ++i) {
        const auto error = errorOf([&] { bounded.update(T0, [](HubState& s) { s.seq += 1; }); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), HubError::Code::busy);
        EXPECT_EQ(threadCount(), before);
    }
    EXPECT_EQ(Files::list("/proc/self/fd").size(), descriptors);

    ::close(fd); // the holder goes on
    AgentHub patient(hub.directory(), allAlive(), 30.0);
    EXPECT_EQ(registerOne(patient, T0).empty(), false);
    EXPECT_EQ(bounded.update(T0, [](HubState& s) { return s.agents.size(); }), 1u);
}

TEST_F(AgentHubFilesTest, NothingIsGrantedOrHandedOutThatCouldNotBeStored) {
    const std::string folder = dir.path() + "/small";
    Files::ensureDirectory(folder);
    FullDisk disk(folder);
    if (!disk.mounted()) GTEST_SKIP() << "can't mount a tmpfs here (needs root)";
    AgentHub one(folder, allAlive(), 5.0), two(folder, allAlive(), 5.0);
    const std::string a = registerOne(one, T0, 1);
    const std::string b = registerOne(two, T0, 2);
    const HubState before = one.read();
    disk.fill();

    for (auto* server : {&one, &two}) {
        const std::string& agent = server == &one ? a : b;
        const auto error = errorOf([&] { server->acquireSlot(agent, HeavyKind::npmBuild, 900, 1, T0 + 1); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), HubError::Code::unsaved);
        EXPECT_EQ(error->detail(), "no space left on device");
    }
    EXPECT_TRUE(errorOf([&] { registerOne(one, T0 + 1, 3); }));
    EXPECT_TRUE(errorOf([&] { one.post(a, std::nullopt, "hello", T0 + 1); }));
    EXPECT_EQ(one.read(), before); // no slot, agent or message appeared

    // A damaged state found while the disk is full stays where it is until
    // its fresh replacement can be written; ids never start over.
    disk.makeRoom();
    ASSERT_TRUE(Files::writeAtomically(one.stateFile(), "{\"agents\":[{\"id\":\"a7\""));
    disk.fill();
    EXPECT_TRUE(errorOf([&] { registerOne(one, T0 + 2); }));
    EXPECT_EQ(Files::read(one.stateFile()), "{\"agents\":[{\"id\":\"a7\"");
    disk.makeRoom();
    const std::string id = registerOne(two, T0 + 3);
    EXPECT_GT(std::stoll(id.substr(1)), int64_t(T0));
    EXPECT_EQ(setAside(two).size(), 1u);
    EXPECT_EQ(Files::read(two.corruptionNotice()), setAside(two).at(0));
}

// Texts are cut by characters and by bytes, so no sender can grow the state.
TEST_F(AgentHubFilesTest, StoredTextsAreCutByCharactersAndBytes) {
    std::string heavy = "a";
    for (int i = 0; i < 100'000; ++i) heavy += "\xCC\x81"; // one character of 200 kB
    const std::string plain(100, 'p');
    const auto agent =
        std::get<AgentHub::Registered>(hub.registerAgent(heavy + "b", plain, heavy, 1, std::nullopt, std::nullopt, T0))
            .agent;
    EXPECT_EQ(agent.tool, ""); // the first character alone is over 160 bytes
    EXPECT_EQ(agent.project, plain.substr(0, 80));
    EXPECT_EQ(agent.task, std::optional<std::string>(""));
    const std::string small = "e\xCC\x81"; // é as two code points: 3 bytes, one character
    std::string many;
    for (int i = 0; i < 600; ++i) many += small;
    const auto message = hub.post(agent.id, std::string(200, 't'), many, T0);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->to, std::string(80, 't'));
    EXPECT_EQ(message->text.size(), 500u * small.size()); // 500 characters fit in 2000 bytes
    for (int i = 0; i < 10; ++i) hub.post(agent.id, heavy, heavy + many, T0);
    hub.log(agent.id, "post_message", heavy, T0);
    EXPECT_LT(Files::size(hub.stateFile()), 64u << 10);
    EXPECT_LT(Files::size(hub.logFile()), 4u << 10);
}

// The highest agent id handed out is kept beside the state, so that a state
// lost or put back from an older copy counts on above it; a folder an older
// build left without that file gets it with its next stored change.
TEST_F(AgentHubFilesTest, TheHighestAgentIdHandedOutOutlivesTheStateFile) {
    const std::string floor = hub.directory() + "/last-agent-id.txt";
    registerOne(T0, 1);
    EXPECT_EQ(registerOne(T0, 2), "a2");
    EXPECT_EQ(Files::read(floor), "2");
    const std::string older = *Files::read(hub.stateFile());
    ASSERT_EQ(::unlink(floor.c_str()), 0);
    AgentHub later(hub.directory(), allAlive(), 5.0); // another process, which has not seen the file yet
    ASSERT_TRUE(later.heartbeat("a1", T0 + 60));      // a change that hands out no id
    EXPECT_EQ(Files::read(floor), "2");

    ASSERT_EQ(::unlink(hub.stateFile().c_str()), 0);
    EXPECT_EQ(registerOne(later, T0 + 61, 3), "a3");
    ASSERT_TRUE(Files::writeAtomically(hub.stateFile(), older));
    EXPECT_EQ(registerOne(T0 + 62, 4), "a4");
    EXPECT_EQ(setAside(hub), std::vector<std::string>{}) << "neither is damage";
}

// A stored sequence at the end of int64 is damage: set aside, never counted on from.
TEST_F(AgentHubFilesTest, ASequenceNoWriterCouldReachIsDamage) {
    registerOne(T0);
    auto state = nlohmann::json::parse(*Files::read(hub.stateFile()));
    state["seq"] = INT64_MAX;
    ASSERT_TRUE(Files::writeAtomically(hub.stateFile(), state.dump()));
    const std::string id = registerOne(T0 + 1, 2);
    const int64_t number = std::stoll(id.substr(1));
    EXPECT_GT(number, int64_t(T0));
    EXPECT_LE(number, HubState::maxSequence);
    EXPECT_EQ(setAside(hub).size(), 1u);
}

// A counter below a number it handed out is damage as well: counting on from
// it would give a new agent the id of one registered (and with it that one's
// slot), or number new notes below stored ones, which readers asking for
// what came `since` skip. Each such file is set aside whole, with a notice.
TEST_F(AgentHubFilesTest, ACounterBelowANumberItHandedOutIsDamage) {
    using json = nlohmann::json;
    const std::string at = "2026-03-01T09:30:00Z";
    const auto agent = [&](const std::string& id) {
        return json{{"id", id}, {"lastSeen", at}, {"pid", 1}, {"project", "p"}, {"registeredAt", at}, {"tool", "t"}};
    };
    const auto slot = [&](const std::string& id, const std::string& holder) {
        return json{{"acquiredAt", at},
                    {"agentID", holder},
                    {"expiresAt", "2026-03-01T09:45:00Z"},
                    {"id", id},
                    {"kind", "docker"}};
    };
    const auto message = [&](int64_t seq, const std::string& from) {
        return json{{"at", at}, {"from", from}, {"seq", seq}, {"text", "hi"}};
    };
    // Sound as it is: every number it holds is at most 8.
    const json base = {{"agents", {agent("a1")}},
                       {"messages", {message(2, "a1")}},
                       {"queue", json::array()},
                       {"released", {"s3"}},
                       {"seq", 8},
                       {"slots", {slot("s5", "a1")}}};
    const struct Case {
        const char* name;
        std::function<void(json&)> change;
        const char* seq = "8"; // the counter as written
    } cases[] = {
        {"agent id", [&](json& s) { s["agents"].push_back(agent("a9")); }},
        {"slot id", [&](json& s) { s["slots"].push_back(slot("s9", "a1")); }},
        {"slot holder", [&](json& s) { s["slots"][0]["agentID"] = "a9"; }},
        {"queue place",
         [&](json& s) {
             s["queue"].push_back({{"agentID", "a12"}, {"kind", "docker"}, {"since", at}});
         }},
        {"message number", [&](json& s) { s["messages"].push_back(message(9, "a1")); }},
        {"message sender", [&](json& s) { s["messages"][0]["from"] = "a10"; }},
        {"released slot id", [&](json& s) { s["released"].push_back("s9"); }},
        {"id past int64", [&](json& s) { s["agents"][0]["id"] = "a99999999999999999999"; }},
        {"message number 0", [&](json& s) { s["messages"][0]["seq"] = 0; }},
        {"message number -1", [&](json& s) { s["messages"][0]["seq"] = -1; }},
        {"counter 0", [](json&) {}, "0"},
        {"counter -0", [](json&) {}, "-0"},
        {"counter 4.0", [](json&) {}, "4.0"},
        {"counter a digit short", [](json&) {}, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir folder;
        AgentHub fresh(folder.path(), allAlive(), 5.0);
        Files::ensureDirectory(folder.path());
        json state = base;
        c.change(state);
        std::string text = state.dump();
        const size_t counter = text.rfind("\"seq\":8"); // the state's own, after the messages'
        text.replace(counter, 7, std::string("\"seq\":") + c.seq);
        ASSERT_TRUE(Files::writeAtomically(fresh.stateFile(), text));

        const std::string id = registerOne(fresh, T0 + 1, 7);
        EXPECT_GT(std::stoll(id.substr(1)), int64_t(T0)) << id;
        EXPECT_EQ(fresh.read().agents.size(), 1u);
        const auto aside = setAside(fresh);
        EXPECT_EQ(aside.size(), 1u);
        if (aside.size() != 1) continue;
        EXPECT_EQ(Files::read(fresh.corruptionNotice()), aside[0]);
        EXPECT_EQ(Files::read(Files::join(folder.path(), aside[0])), text);
    }
    // The same file untouched is read and counted on from.
    test::TempDir folder;
    AgentHub fresh(folder.path(), allAlive(), 5.0);
    Files::ensureDirectory(folder.path());
    ASSERT_TRUE(Files::writeAtomically(fresh.stateFile(), base.dump()));
    EXPECT_EQ(registerOne(fresh, T0 + 1, 7), "a9");
    EXPECT_EQ(fresh.read().agents.size(), 2u);
    EXPECT_TRUE(setAside(fresh).empty());
}

// A hub that waits as long as it takes but can't lock at all (a folder stands
// at .lock) still answers questions, and refuses changes instead of dropping them.
TEST_F(AgentHubFilesTest, WithoutTheLockQuestionsAreAnsweredAndChangesRefused) {
    registerOne(T0);
    AgentHub patient(hub.directory(), allAlive());
    const std::string lockFile = hub.directory() + "/.lock";
    ASSERT_EQ(::unlink(lockFile.c_str()), 0);
    ASSERT_EQ(::mkdir(lockFile.c_str(), 0700), 0);
    EXPECT_EQ(patient.update(T0, [](HubState& s) { return s.agents.size(); }), 1u);
    const auto error = errorOf([&] { registerOne(patient, T0, 2); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), HubError::Code::unsaved);
    EXPECT_EQ(hub.read().agents.size(), 1u);
}

// A log or a data folder made by hand (or by an older version) with loose
// modes is kept to the user from the next write on; the folders above the data
// folder are not ours to change.
TEST(AgentHubFolders, LooseModesOfTheLogAndTheDataFolderAreTightened) {
    test::TempDir home;
    test::ScopedEnv homeVariable("HOME", home.path());
    test::ScopedEnv agents("TOLVANE_AGENTS_DIR", std::nullopt);
    test::ScopedEnv measurements("TOLVANE_MEASUREMENTS_DIR", std::nullopt);
    const std::string data = home.path() + "/.local/share/Tolvane";
    ASSERT_TRUE(Files::ensureDirectory(data + "/agents", 0755));
    ASSERT_EQ(::chmod((home.path() + "/.local/share").c_str(), 0755), 0);
    AgentHub hub(AgentHub::defaultDirectory(), allAlive());
    ASSERT_EQ(hub.directory(), data + "/agents");
    home.write(".local/share/Tolvane/agents/log.jsonl", "{}\n", 0644);

    hub.log("a1", "heartbeat", "x", T0);
    EXPECT_EQ(modeOf(hub.logFile()), 0600u);
    hub.update(T0, [](HubState& state) { state.seq = 1; });
    EXPECT_EQ(modeOf(data), 0700u);
    EXPECT_EQ(modeOf(hub.directory()), 0700u);
    EXPECT_EQ(modeOf(home.path() + "/.local/share"), 0755u);

    // A hub folder elsewhere leaves the folder it lies in alone.
    const std::string elsewhere = home.path() + "/projects";
    ASSERT_TRUE(Files::ensureDirectory(elsewhere, 0755));
    AgentHub(elsewhere + "/agents", allAlive()).update(T0, [](HubState& state) { state.seq = 1; });
    EXPECT_EQ(modeOf(elsewhere), 0755u);
}

// Anything but a file at log.jsonl would stop the log without a word: it is
// set aside as a damaged state is, the user is told, and the log goes on.
TEST(AgentHubFolders, ANonFileAtTheLogIsSetAsideWithANotice) {
    const struct Case {
        const char* name;
        const char* kind;
        std::function<void(const std::string& log, const std::string& victim)> plant;
    } cases[] = {
        {"symlink", "a symbolic link",
         [](const std::string& log, const std::string& victim) {
             ASSERT_EQ(::symlink(victim.c_str(), log.c_str()), 0);
         }},
        {"FIFO", "a FIFO",
         [](const std::string& log, const std::string&) { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }},
        {"folder", "a folder",
         [](const std::string& log, const std::string&) { ASSERT_EQ(::mkdir(log.c_str(), 0700), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        AgentHub hub(dir.path() + "/agents", allAlive());
        Files::ensureDirectory(hub.directory());
        const std::string victim = dir.write("victim.txt", "precious\n");
        c.plant(hub.logFile(), victim);

        hub.log("a1", "heartbeat", "after", T0);
        const std::string aside = "log.jsonl.bad-2026-03-01T09-30-00Z";
        EXPECT_EQ(Files::read(hub.corruptionNotice()), aside);
        EXPECT_TRUE(Files::exists(hub.directory() + "/" + aside));
        EXPECT_EQ(Files::read(victim), "precious\n");
        EXPECT_TRUE(isRegular(hub.logFile()));
        EXPECT_EQ(modeOf(hub.logFile()), 0600u);
        const auto text = Files::read(hub.logFile()).value_or("");
        const size_t newline = text.find('\n');
        ASSERT_NE(newline, std::string::npos);
        const auto first = nlohmann::json::parse(text.substr(0, newline));
        EXPECT_EQ(first["tool"], "log");
        EXPECT_EQ(first["detail"], std::string("log.jsonl was ") + c.kind + ", not a file; set aside as " + aside);
        EXPECT_EQ(nlohmann::json::parse(text.substr(newline + 1))["detail"], "after");
    }
}
