// Many real processes on one hub folder at once: nothing is lost or torn, the
// heavy slot never has two holders, numbers are never handed out twice, and a
// writer killed mid-transaction leaves a readable state and a free lock.
#include "hub/AgentHub.hpp"
#include "hub/HubStateCodec.hpp"
#include "base/Files.hpp"
#include "base/Numbers.hpp"
#include "TestSupport.hpp"
#include "base/Text.hpp"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <sys/wait.h>

using namespace tolvane;

namespace {

std::string worker() { return test::binaryDir() + "/test-drivers/hub_worker"; }

struct Report {
    std::vector<int64_t> numbers;
    struct Hold {
        std::string slot;
        int64_t from, to;
    };
    std::vector<Hold> holds;
    std::map<int64_t, std::string> posts;
    int64_t logs = -1;
    std::vector<std::string> violations;
};

Report parseReport(const std::string& text) {
    Report r;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string tag;
        fields >> tag;
        if (tag == "num") {
            int64_t n;
            fields >> n;
            r.numbers.push_back(n);
        } else if (tag == "hold") {
            Report::Hold h;
            fields >> h.slot >> h.from >> h.to;
            r.holds.push_back(h);
        } else if (tag == "post") {
            int64_t seq;
            std::string body;
            fields >> seq >> body;
            r.posts[seq] = body;
        } else if (tag == "logs") {
            fields >> r.logs;
        } else if (tag == "violation") {
            r.violations.push_back(line);
        }
    }
    return r;
}

HubChecks liveChecks() { return HubChecks::live(); }

} // namespace

TEST(AgentHubConcurrencyTest, SixteenProcessesLoseNothing) {
    test::TempDir dir;
    const std::string hubDir = dir.path() + "/agents";
    const std::string start = dir.file("start");
    constexpr int workers = 16;
    constexpr int iterations = 200;

    std::vector<std::unique_ptr<test::ChildProcess>> children;
    for (int w = 0; w < workers; ++w) {
        const std::string name = "w" + std::to_string(w);
        children.push_back(std::make_unique<test::ChildProcess>(std::vector<std::string>{
            worker(), hubDir, name, std::to_string(iterations), dir.file(name + ".report"), start}));
    }
    Files::writeAtomically(start, "go");
    for (auto& child : children) {
        const auto status = child->wait(240);
        ASSERT_TRUE(status) << "a worker did not finish";
        ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    }

    std::vector<Report> reports;
    for (int w = 0; w < workers; ++w) {
        const auto text = Files::read(dir.file("w" + std::to_string(w) + ".report"));
        ASSERT_TRUE(text) << w;
        reports.push_back(parseReport(*text));
        EXPECT_TRUE(reports.back().violations.empty()) << "w" << w << ": " << reports.back().violations.front();
    }

    // The state file parses as it is.
    const auto bytes = Files::read(hubDir + "/state.json");
    ASSERT_TRUE(bytes);
    const auto state = HubStateCodec::decode(*bytes);
    ASSERT_TRUE(state);

    // Every number was handed out once (each worker also checked that its own increase).
    std::set<int64_t> numbers;
    size_t total = 0;
    for (const auto& r : reports) {
        numbers.insert(r.numbers.begin(), r.numbers.end());
        total += r.numbers.size();
    }
    EXPECT_EQ(numbers.size(), total) << "a number was handed out twice";
    EXPECT_GE(state->seq, *numbers.rbegin());

    // Never two holders of the heavy slot: the holds, as the workers saw them, don't overlap.
    std::vector<Report::Hold> holds;
    for (const auto& r : reports) holds.insert(holds.end(), r.holds.begin(), r.holds.end());
    std::sort(holds.begin(), holds.end(), [](const auto& a, const auto& b) { return a.from < b.from; });
    // How many holds happen depends on how the workers are scheduled (a loaded
    // machine gives fewer); the check needs a few to mean something.
    EXPECT_GE(holds.size(), 4u);
    for (size_t i = 1; i < holds.size(); ++i)
        EXPECT_GE(holds[i].from, holds[i - 1].to) << holds[i - 1].slot << " and " << holds[i].slot << " overlap";

    // No message lost: the stored messages are exactly the newest (up to 200) of all posts.
    std::map<int64_t, std::string> posts;
    for (const auto& r : reports) posts.insert(r.posts.begin(), r.posts.end());
    ASSERT_GT(posts.size(), 50u);
    std::vector<std::pair<int64_t, std::string>> expected(
        std::prev(posts.end(), std::ptrdiff_t(std::min<size_t>(posts.size(), 200))), posts.end());
    std::vector<std::pair<int64_t, std::string>> stored;
    for (const auto& m : state->messages) stored.emplace_back(m.seq, m.text);
    EXPECT_EQ(stored, expected);

    // No log line torn or lost: each line parses, and the lines of each worker
    // that survived the halvings are an unbroken run ending at its last line.
    const std::string log = *Files::read(hubDir + "/log.jsonl");
    std::map<std::string, std::vector<int64_t>> seen;
    size_t present = 0, written = 0;
    for (const auto& r : reports) written += size_t(r.logs);
    for (std::string_view line : Text::split(log, '\n')) {
        if (line.empty()) continue;
        const auto entry = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(entry.is_discarded()) << "torn line: " << line.substr(0, 80);
        ASSERT_EQ(entry.size(), 4u);
        const std::string detail = entry["detail"].get<std::string>();
        const auto parts = Text::split(detail, ' ');
        ASSERT_GE(parts.size(), 2u);
        seen[std::string(parts[0])].push_back(*Numbers::parseInteger(parts[1]));
        ++present;
    }
    EXPECT_LT(present, written); // the log was halved while the workers appended
    for (int w = 0; w < workers; ++w) {
        // A worker that ended early may have had all its lines halved away.
        const auto& run = seen["w" + std::to_string(w)];
        if (run.empty()) continue;
        EXPECT_EQ(run.back(), reports[w].logs) << w;
        for (size_t i = 1; i < run.size(); ++i) ASSERT_EQ(run[i], run[i - 1] + 1) << "w" << w << " lost a line";
    }

    // All workers have ended: the next transaction drops them and their places.
    AgentHub hub(hubDir, liveChecks());
    const HubState after = hub.update(Time::now(), [](HubState& s) { return s; });
    EXPECT_TRUE(after.agents.empty());
    EXPECT_TRUE(after.slots.empty());
    EXPECT_TRUE(after.queue.empty());
}

TEST(AgentHubConcurrencyTest, KilledWriterLeavesAReadableStateAndAFreeLock) {
    test::TempDir dir;
    const std::string hubDir = dir.path() + "/agents";
    const std::string start = dir.file("start");
    Files::writeAtomically(start, "go");
    // Bounded, so a lock left held by a killed writer would fail the test
    // rather than hang it; generous, because busy writers can win the lock
    // over and over before a waiter on a slow, loaded machine gets its turn.
    AgentHub hub(hubDir, liveChecks(), 60.0);
    std::mt19937 random(12345);

    auto spawn = [&](int n) {
        return std::make_unique<test::ChildProcess>(std::vector<std::string>{
            worker(), hubDir, "k" + std::to_string(n), "0", dir.file("k.report"), start, "churn"});
    };
    std::vector<std::unique_ptr<test::ChildProcess>> writers;
    int spawned = 0;
    for (; spawned < 3; ++spawned) writers.push_back(spawn(spawned));
    ASSERT_TRUE(test::waitUntil([&] { return hub.read().messages.size() >= 20; }, 60));

    for (int round = 0; round < 20; ++round) {
        test::sleepSeconds(0.005 + double(random() % 40) / 1000);
        auto& victim = writers[random() % writers.size()];
        const pid_t victimPID = victim->pid();
        victim->kill(SIGKILL);
        ASSERT_TRUE(victim->wait(30));

        // The file on disk is always a whole state…
        const auto bytes = Files::read(hubDir + "/state.json");
        ASSERT_TRUE(bytes);
        ASSERT_TRUE(HubStateCodec::decode(*bytes)) << "torn state after kill " << round;
        // …and the lock is free for the next process (a bounded wait would throw).
        const HubState state = hub.update(Time::now(), [](HubState& s) { return s; });
        for (const auto& agent : state.agents) EXPECT_NE(agent.pid, victimPID); // its registration is gone
        victim = spawn(spawned++);
    }
    for (auto& w : writers) {
        w->kill(SIGKILL);
        w->wait(30);
    }
    EXPECT_TRUE(HubStateCodec::decode(*Files::read(hubDir + "/state.json")));
    EXPECT_TRUE(hub.update(Time::now(), [](HubState& s) { return s; }).agents.empty());
    EXPECT_FALSE(Files::exists(hubDir + "/corrupt-notice.txt"));
}

// Workers doing every kind of transaction are killed at random moments and
// replaced: whatever the hub acknowledged to a worker before its death is
// still stored, no number is handed out twice, and the heavy slot never has
// two holders (each worker checks that inside the lock too).
TEST(AgentHubConcurrencyTest, KilledWorkersLoseNoAcknowledgedChange) {
    test::TempDir dir;
    const std::string hubDir = dir.path() + "/agents";
    const std::string start = dir.file("start");
    Files::writeAtomically(start, "go");
    AgentHub hub(hubDir, liveChecks(), 60.0);
    std::mt19937 random(4242);

    std::vector<std::string> reportFiles;
    auto spawn = [&] {
        const std::string name = "m" + std::to_string(reportFiles.size());
        reportFiles.push_back(dir.file(name + ".report"));
        return std::make_unique<test::ChildProcess>(
            std::vector<std::string>{worker(), hubDir, name, "1000000", reportFiles.back(), start});
    };
    std::vector<std::unique_ptr<test::ChildProcess>> workers;
    for (int i = 0; i < 6; ++i) workers.push_back(spawn());
    ASSERT_TRUE(test::waitUntil([&] { return hub.read().messages.size() >= 5; }, 60));
    for (int round = 0; round < 16; ++round) {
        test::sleepSeconds(0.005 + double(random() % 40) / 1000);
        auto& victim = workers[random() % workers.size()];
        victim->kill(SIGKILL);
        ASSERT_TRUE(victim->wait(30));
        ASSERT_TRUE(HubStateCodec::decode(*Files::read(hubDir + "/state.json"))) << "torn state after kill " << round;
        victim = spawn();
    }
    test::sleepSeconds(0.2);
    for (auto& w : workers) {
        w->kill(SIGKILL);
        w->wait(30);
    }

    std::vector<Report> reports;
    for (const auto& file : reportFiles) reports.push_back(parseReport(Files::read(file).value_or("")));
    std::set<int64_t> numbers;
    size_t total = 0;
    std::map<int64_t, std::string> posts;
    std::vector<Report::Hold> holds;
    for (const auto& r : reports) {
        EXPECT_TRUE(r.violations.empty()) << r.violations.front();
        numbers.insert(r.numbers.begin(), r.numbers.end());
        total += r.numbers.size();
        posts.insert(r.posts.begin(), r.posts.end());
        holds.insert(holds.end(), r.holds.begin(), r.holds.end());
    }
    EXPECT_EQ(numbers.size(), total) << "a number was handed out twice";

    const auto state = HubStateCodec::decode(*Files::read(hubDir + "/state.json"));
    ASSERT_TRUE(state);
    ASSERT_FALSE(state->messages.empty());
    std::map<int64_t, std::string> stored;
    for (const auto& m : state->messages) stored[m.seq] = m.text;
    // Older acknowledged posts may have been pushed out by the cap of 200.
    const int64_t oldestKept = state->messages.size() < size_t(AgentHub::maxMessages) ? 0 : stored.begin()->first;
    size_t checked = 0;
    for (const auto& [seq, text] : posts) {
        if (seq < oldestKept) continue;
        ++checked;
        EXPECT_EQ(stored[seq], text) << "acknowledged post " << seq << " was lost";
    }
    EXPECT_GT(checked, 0u);

    // Holds that ended by a release (a killed holder's never does) don't overlap.
    std::sort(holds.begin(), holds.end(), [](const auto& a, const auto& b) { return a.from < b.from; });
    for (size_t i = 1; i < holds.size(); ++i)
        EXPECT_GE(holds[i].from, holds[i - 1].to) << holds[i - 1].slot << " and " << holds[i].slot << " overlap";

    // Every worker is dead: the next transaction drops them all.
    EXPECT_TRUE(hub.update(Time::now(), [](HubState& s) { return s; }).agents.empty());
}
