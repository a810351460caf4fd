// Quit candidates: simulators, Android tools, desktop applications and
// development servers, with their ids, names, notes and protected reasons.
#include "processes/QuitCandidate.hpp"

#include "base/Format.hpp"
#include "base/Localization.hpp"
#include "processes/ProcessClassifier.hpp"
#include "ByteSizes.hpp"

#include <gtest/gtest.h>

using namespace tolvane;
using Method = QuitCandidate::QuitMethod;

namespace {
using test::GiB;
using test::MiB;

// Expected names, notes and reasons below are spelled out in Vietnamese, so they match only while
// that language is selected. GoogleTest runs SetUp before each test body, so a new test using this
// fixture gets the language without asking for it.
class QuitCandidates : public ::testing::Test {
  protected:
    void SetUp() override { Localization::setLanguage(Language::vietnamese); }
};

// Puts one usage item into the snapshot, creating its category group on first use. Two calls with
// the same category share one group: the Android test adds Gradle and the emulator this way and
// both land in a single entry of s.groups.
void addItem(ProcessSnapshot& s, WorkCategory group, const std::string& name, uint64_t footprint, int64_t count = 1,
             TimePoint start = 100, TimePoint lastActive = 200, double cpu = 0.5) {
    auto g = std::find_if(s.groups.begin(), s.groups.end(), [&](const GroupUsage& u) { return u.group == group; });
    if (g == s.groups.end()) {
        s.groups.emplace_back().group = group;
        // Growing the vector may reallocate it and invalidate g, so the iterator is taken again
        // from the new end.
        g = s.groups.end() - 1;
    }
    // The braces follow the item's field order, which puts cpu before count, while this helper
    // takes count early and cpu last. Swapping the two would still read plausibly, so check both
    // orders when adding a field.
    g->items.push_back({group, name, footprint, cpu, count, start, lastActive});
}

// An application with fixed usage figures; only its name, path, bundle id, footprint and pid vary.
// The process count of 4 is what appears as "4 tiến trình" in the expected notes, and the start
// 1000 is used both as the start date and in the identity. Apps built without a pid all share 500.
AppUsage app(std::string name, std::string bundlePath, std::optional<std::string> bundleId, uint64_t footprint,
             int32_t pid = 500) {
    AppUsage a;
    a.app = {pid, std::move(bundleId), std::move(name), std::move(bundlePath), false};
    a.footprint = footprint;
    a.cpu = 1;
    a.processCount = 4;
    a.startDate = 1000;
    a.lastActive = 2000;
    a.identity = ProcessIdentity(pid, 1000, 0);
    return a;
}

// The structured name expected for a group of orphans: the session label plus how many processes
// it covers, as in "Claude Code (shop)" with 2.
CandidateName orphansOf(std::string session, long long count) {
    CandidateName name(std::move(session));
    name.orphans = count;
    return name;
}

// A development server that is orphaned unless the caller names another owner. Start 100, last
// activity 300 and CPU 1.5 are fixed, so expected totals can be worked out by hand.
DevServer server(std::string id, std::string kind, uint64_t footprint, std::optional<ProcessOrigin> origin,
                 DevServer::Owner owner = DevServer::Owner::orphaned()) {
    DevServer s;
    s.id = std::move(id);
    s.serverKind = std::move(kind);
    s.owner = std::move(owner);
    s.origin = std::move(origin);
    s.footprint = footprint;
    s.cpu = 1.5;
    s.startDate = 100;
    s.lastActive = 300;
    // The pid is derived from the footprint: 100 MiB gives pid 100 and 200 MiB gives pid 200.
    // Servers of different whole-MiB sizes therefore get different identities, while a footprint
    // of 1 byte divides down to pid 0. The identity is fixed here, so changing startDate
    // afterwards does not alter it.
    s.processIdentities = {ProcessIdentity(int32_t(footprint / MiB), 100, 0)};
    return s;
}

// An origin whose session ended at 9000. Tests that use 9300 as the current time are 300 seconds
// later, which gives the "5 phút trước" in their expected notes. The last part of the directory
// supplies the project name "shop".
ProcessOrigin ended(std::string session, std::optional<std::string> directory = "/home/u/shop") {
    return {"Claude Code", std::move(directory), std::move(session), 9000};
}

// Keeps the list order, so comparing ids checks the sorting as well as which candidates are
// present.
std::vector<std::string> ids(const std::vector<QuitCandidate>& list) {
    std::vector<std::string> out;
    for (const auto& c : list) out.push_back(c.id);
    return out;
}

} // namespace

TEST_F(QuitCandidates, EmptySnapshotGivesNothing) {
    EXPECT_TRUE(CandidateBuilder::from(ProcessSnapshot::empty(), "x").empty());
}

// The threshold is inclusive: 49 MiB is dropped and 50 MiB is kept. Size alone is not enough,
// since Ghost at 2 GiB and the Simulator application at 1 GiB stay out too.
TEST_F(QuitCandidates, ApplicationsPassTheThresholdTheSelfTestAndNeedAnIdentity) {
    ProcessSnapshot s;
    s.apps = {app("Small", "/Applications/Small.app", "com.small", 49 * MiB),
              app("Exact", "/Applications/Exact.app", "com.exact", 50 * MiB),
              app("Tolvane", "/opt/tolvane", "io.tolvane", 1 * GiB),
              app("Ghost", "/Applications/Ghost.app", "com.ghost", 2 * GiB),
              app("Simulator", "/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app",
                  "com.apple.iphonesimulator", 1 * GiB)};
    // Index 3 is Ghost. Without an identity it yields no candidate, although it is the largest app
    // here.
    s.apps[3].identity.reset();
    EXPECT_EQ(ids(CandidateBuilder::from(s, "io.tolvane")), (std::vector<std::string>{"app:/Applications/Exact.app"}));
    // With no own bundle id to compare against, the self test excludes nothing and io.tolvane is
    // listed, ahead of Exact because 1 GiB outweighs 50 MiB.
    EXPECT_EQ(ids(CandidateBuilder::from(s, std::nullopt)),
              (std::vector<std::string>{"app:/opt/tolvane", "app:/Applications/Exact.app"}));

    const auto exact = CandidateBuilder::from(s, "io.tolvane").front();
    EXPECT_EQ(exact, (QuitCandidate{"app:/Applications/Exact.app", "Exact", WorkCategory::other,
                                    Method::app(ProcessIdentity(500, 1000, 0), "com.exact", {}), 50 * MiB, 1, 1000,
                                    2000, false, "4 tiến trình. App có thể hỏi lưu trước khi đóng.", std::nullopt}));
    EXPECT_FALSE(exact.isProcess());
}

TEST_F(QuitCandidates, ApplicationNotesReasonsAndGroups) {
    ProcessSnapshot s;
    auto chrome = app("Google Chrome", "/Applications/Google Chrome.app", "com.google.Chrome", 900 * MiB);
    // Two further instances besides the main one make the 3 in "3 bản app đang chạy". An app
    // without other instances gets a note with the process count alone.
    chrome.otherInstances = {ProcessIdentity(501, 1, 0), ProcessIdentity(502, 2, 0)};
    s.apps = {chrome,
              app("Finder", "/System/Library/CoreServices/Finder.app", "com.apple.finder", 60 * MiB),
              app("Claude", "/Applications/Claude.app", "com.anthropic.claudefordesktop", 700 * MiB),
              app("Claude", "/opt/Claude", "com.anthropic.claude", 600 * MiB),
              app("Firefox", "/usr/lib/firefox", std::nullopt, 500 * MiB),
              app("Docker", "/Applications/Docker.app", "com.docker.docker", 300 * MiB)};
    const auto list = CandidateBuilder::from(s, std::nullopt);

    // Both Claude bundle ids are blocked with this same text, even though the copy under /opt
    // falls into the group "other". Protection therefore does not follow from the group.
    const std::string claudeReason =
        "App Claude được bảo vệ để tránh ngắt công việc bên trong. Hãy quản lý phiên tại nơi bạn mở nó.";
    // Rows stand in descending footprint order, 900, 700, 600, 500, 300 and 60 MiB, because the
    // loop compares by index. A new app must be inserted at its place by size. Firefox has no
    // bundle id and is still grouped with the browsers.
    const struct {
        std::string id;
        WorkCategory group;
        std::string note;
        std::optional<std::string> reason;
    } expected[] = {
        {"app:/Applications/Google Chrome.app", WorkCategory::browsers,
         "3 bản app đang chạy, 4 tiến trình. App có thể hỏi lưu trước khi đóng.", std::nullopt},
        {"app:/Applications/Claude.app", WorkCategory::claude, "4 tiến trình. App có thể hỏi lưu trước khi đóng.",
         claudeReason},
        {"app:/opt/Claude", WorkCategory::other, "4 tiến trình. App có thể hỏi lưu trước khi đóng.", claudeReason},
        {"app:/usr/lib/firefox", WorkCategory::browsers, "4 tiến trình. App có thể hỏi lưu trước khi đóng.",
         std::nullopt},
        {"app:/Applications/Docker.app", WorkCategory::docker, "4 tiến trình. App có thể hỏi lưu trước khi đóng.",
         std::nullopt},
        {"app:/System/Library/CoreServices/Finder.app", WorkCategory::system,
         "4 tiến trình. App có thể hỏi lưu trước khi đóng.", "Finder là một phần của macOS."},
    };
    // ASSERT rather than EXPECT: a longer result would otherwise make the loop read past the end
    // of expected.
    ASSERT_EQ(list.size(), std::size(expected));
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].id, expected[i].id);
        EXPECT_EQ(list[i].group, expected[i].group) << list[i].id;
        EXPECT_EQ(list[i].note, expected[i].note) << list[i].id;
        EXPECT_EQ(list[i].blockedReason, expected[i].reason) << list[i].id;
    }
    // The further Chrome instances must reach the quit method too, not just the note. std::get
    // throws if the method holds something other than an app.
    EXPECT_EQ(std::get<Method::App>(list[0].quitMethod.value).others, chrome.otherInstances);
}

TEST_F(QuitCandidates, DockerDesktopCountsItsVirtualMachine) {
    ProcessSnapshot s;
    s.apps = {app("Docker Desktop", "/opt/docker-desktop/Docker.app", std::nullopt, 300 * MiB)};
    EXPECT_EQ(CandidateBuilder::from(s, std::nullopt).front().footprint, 300 * MiB);

    addItem(s, WorkCategory::docker, ItemName::dockerVM(), 2 * GiB);
    const auto c = CandidateBuilder::from(s, std::nullopt).front();
    // The machine's 2 GiB are added to the app's own 300 MiB, and the note changes to warn that
    // running containers will stop.
    EXPECT_EQ(c.footprint, 2 * GiB + 300 * MiB);
    EXPECT_EQ(c.note, "Gồm cả máy ảo Docker. Container đang chạy sẽ dừng.");

    // A small Docker app is judged with its machine's memory added.
    s.apps[0].footprint = 10 * MiB;
    // 10 MiB alone would fall below the 50 MiB threshold; with the 2 GiB machine the sum passes.
    EXPECT_EQ(CandidateBuilder::from(s, std::nullopt).size(), 1u);
}

TEST_F(QuitCandidates, SimulatorsWithAndWithoutTheirApplication) {
    ProcessSnapshot s;
    addItem(s, WorkCategory::xcode, "Simulator", 1 * GiB, 5, 100, 200, 3);
    auto c = CandidateBuilder::from(s, std::nullopt);
    ASSERT_EQ(c.size(), 1u);
    // The item alone is enough for a candidate; without the application the quit method simply
    // carries no identity. The item's count of 5 does not show up in the name or the note.
    EXPECT_EQ(c[0], (QuitCandidate{"simulator", "Simulator iOS", WorkCategory::xcode, Method::simulator(std::nullopt),
                                   1 * GiB, 3, 100, 200, false,
                                   "Tắt mọi máy Simulator đang bật. Dữ liệu trong máy ảo vẫn giữ.", std::nullopt}));

    auto simulator = app("Simulator", "/Applications/Simulator.app", std::nullopt, 80 * MiB, 77);
    simulator.lastActive = 250;
    simulator.app.isFrontmost = true;
    s.apps = {simulator};
    c = CandidateBuilder::from(s, std::nullopt);
    ASSERT_EQ(c.size(), 1u); // the Simulator application is not listed on its own
    // Once the application runs, its identity goes into the quit method. Its last activity of 250
    // replaces the item's 200, and its frontmost state carries over as well.
    EXPECT_EQ(c[0].quitMethod, Method::simulator(ProcessIdentity(77, 1000, 0)));
    EXPECT_EQ(c[0].lastActive, 250);
    EXPECT_TRUE(c[0].isFrontmost);

    // The item decides whether the candidate exists: at zero footprint nothing is listed, although
    // the 80 MiB application is still in the snapshot.
    s.groups.front().items.front().footprint = 0;
    EXPECT_TRUE(CandidateBuilder::from(s, std::nullopt).empty());
}

TEST_F(QuitCandidates, AndroidToolsNameTheirProcessCountAndListTheirProcesses) {
    ProcessSnapshot s;
    addItem(s, WorkCategory::android, "Gradle", 3 * GiB, 3);
    addItem(s, WorkCategory::android, "Emulator Android", 2 * GiB, 1);
    s.processes = {{"1@1", 11, "java", "", {WorkCategory::android, "Gradle"}, 1, 0, 5, {}},
                   {"2@1", 12, "qemu", "", {WorkCategory::android, "Emulator Android"}, 1, 0, 6, {}},
                   {"3@1", 13, "java", "", {WorkCategory::otherDev, "Gradle"}, 1, 0, 7, {}},
                   {"4@1", 14, "java", "", {WorkCategory::android, "Gradle"}, 1, 0, 8.25, {}}};
    const auto list = CandidateBuilder::from(s, std::nullopt);
    ASSERT_EQ(ids(list), (std::vector<std::string>{"android/Gradle", "android/Emulator Android"}));
    // The 3 comes from the usage item's count, not from the matching processes, of which this
    // snapshot holds two. A count of 1 adds no suffix, as the emulator shows.
    EXPECT_EQ(list[0].name, "Gradle daemon (3)");
    EXPECT_EQ(list[0].note, "Lần build sau tự khởi động lại.");
    // A process belongs only if both group and name match. Pid 13 is also called Gradle but sits
    // in otherDev, so just 11 and 14 are stopped.
    EXPECT_EQ(list[0].quitMethod, Method::processes({ProcessIdentity(11, 5.0), ProcessIdentity(14, 8.25)}));
    EXPECT_TRUE(list[0].isProcess());
    EXPECT_EQ(list[1].name, "Emulator Android");
    EXPECT_EQ(list[1].note, "Máy Android ảo sẽ tắt.");
    EXPECT_EQ(list[1].group, WorkCategory::android);
}

TEST_F(QuitCandidates, ServerNames) {
    const auto withPorts = [](std::vector<uint16_t> ports, std::optional<std::string> project) {
        DevServer s = server("dev:1@1", "Vite", 10 * MiB, std::nullopt, DevServer::Owner::app("Terminal"));
        s.projectName = std::move(project);
        for (auto p : ports) s.ports.push_back({p, true});
        return CandidateBuilder::from(s, 0).name;
    };
    // Only the first port is printed; the dots stand for the rest. Project and port parts
    // disappear entirely when absent, as the last case shows.
    EXPECT_EQ(withPorts({3000, 3001}, "web"), "Vite (web), cổng 3000...");
    EXPECT_EQ(withPorts({3000}, "web"), "Vite (web), cổng 3000");
    EXPECT_EQ(withPorts({}, std::nullopt), "Vite");
}

TEST_F(QuitCandidates, ServerNotes) {
    const auto running =
        server("dev:5@1", "Next.js", 10 * MiB, std::nullopt, DevServer::Owner::agent("Claude Code", "/home/u/shop"));
    EXPECT_EQ(CandidateBuilder::from(running, 0),
              (QuitCandidate{"dev:5@1", "Next.js", WorkCategory::otherDev, Method::processes(running.processIdentities),
                             10 * MiB, 1.5, 100, 300, false, "Chạy từ Claude Code (shop). Gửi tín hiệu dừng nhẹ.",
                             std::nullopt, CandidateName{"Next.js"}}));
    EXPECT_EQ(CandidateBuilder::from(server("dev:6@1", "Vite", 1, std::nullopt), 0).note,
              "Mồ côi: người chạy đã thoát nhưng tiến trình vẫn chạy. Gửi tín hiệu dừng nhẹ.");
    EXPECT_EQ(CandidateBuilder::from(server("dev:7@1", "Vite", 1, ended("s1")), 9300).note,
              "Mồ côi của phiên Claude Code ở dự án shop, kết thúc 5 phút trước. Gửi tín hiệu dừng nhẹ.");
}

TEST_F(QuitCandidates, OrphansAreGroupedBySessionAndListedOnce) {
    ProcessSnapshot s;
    s.timestamp = 9300;
    s.devServers = {server("dev:1@1", "Vite", 100 * MiB, ended("s2")),
                    server("dev:2@1", "Vite", 40 * MiB, std::nullopt),
                    server("dev:3@1", "Next.js", 200 * MiB, ended("s2")),
                    server("dev:4@1", "Vite", 300 * MiB, ended("s1")),
                    server("dev:5@1", "Vite", 50 * MiB, std::nullopt),
                    server("dev:6@1", "Vite", 999 * MiB, std::nullopt, DevServer::Owner::app("Terminal"))};
    s.devServers[2].startDate = 50;
    s.devServers[0].lastActive = 400;

    const auto orphans = CandidateBuilder::orphanCandidates(s);
    // Session s2 has two servers and becomes one group; s1 has a single one, which keeps its own
    // id. Servers without an origin are never merged with each other, and dev:6 is missing because
    // an app owns it.
    EXPECT_EQ(ids(orphans), (std::vector<std::string>{"dev:2@1", "dev:5@1", "dev:4@1", "orphans:s2"}));

    const QuitCandidate& group = orphans[3];
    // Group figures combine dev:1 and dev:3: footprints add up to 100 + 200 = 300 MiB and CPU to
    // 1.5 + 1.5 = 3.0, the start is the earlier of 100 and 50, and the last activity the later of
    // 400 and 300.
    EXPECT_EQ(group, (QuitCandidate{"orphans:s2", "2 tiến trình mồ côi của Claude Code (shop)", WorkCategory::otherDev,
                                    Method::processes({ProcessIdentity(100, 100, 0), ProcessIdentity(200, 100, 0)}),
                                    300 * MiB, 3.0, 50, 400, false,
                                    "Next.js, Vite. Mồ côi của phiên Claude Code ở dự án shop, kết thúc 5 phút trước. "
                                    "Gửi tín hiệu dừng nhẹ.",
                                    std::nullopt, orphansOf("Claude Code (shop)", 2)}));

    // The full list adds them without a threshold, sorted with everything else.
    const auto all = CandidateBuilder::from(s, std::nullopt);
    // dev:4 and the group tie at 300 MiB and keep the order they had in the orphan list.
    EXPECT_EQ(ids(all), (std::vector<std::string>{"dev:4@1", "orphans:s2", "dev:5@1", "dev:2@1"}));
}

TEST_F(QuitCandidates, EqualFootprintsKeepTheirStepOrder) {
    ProcessSnapshot s;
    addItem(s, WorkCategory::xcode, "Simulator", 1 * GiB);
    addItem(s, WorkCategory::android, "Gradle", 1 * GiB);
    s.apps = {app("Zed", "/Applications/Zed.app", "dev.zed", 1 * GiB)};
    s.devServers = {server("dev:1@1", "Vite", 1 * GiB, std::nullopt)};
    s.devServers[0].footprint = 1 * GiB;
    // All four weigh 1 GiB, so only the order in which the builder adds them decides: simulator,
    // Android tools, applications, orphans. Sorting must be stable to keep it.
    EXPECT_EQ(ids(CandidateBuilder::from(s, std::nullopt)),
              (std::vector<std::string>{"simulator", "android/Gradle", "app:/Applications/Zed.app", "dev:1@1"}));
}

TEST_F(QuitCandidates, FromOrphansWithoutAnOriginStillStopsWhatItWasGiven) {
    // An empty list is accepted and gives a method with no processes to stop.
    EXPECT_EQ(CandidateBuilder::fromOrphans({}, 0).quitMethod, Method::processes({}));
    const auto c = CandidateBuilder::fromOrphans(
        {server("dev:1@1", "Vite", 1 * MiB, std::nullopt), server("dev:2@1", "Vite", 2 * MiB, std::nullopt)}, 0);
    EXPECT_EQ(c.quitMethod, Method::processes({ProcessIdentity(1, 100, 0), ProcessIdentity(2, 100, 0)}));
}

TEST_F(QuitCandidates, Idleness) {
    QuitCandidate c;
    c.lastActive = 1000;
    c.cpu = 1.9;
    const struct {
        double cpu;
        bool frontmost;
        TimePoint now;
        bool idle;
    } cases[] = {
        {1.9, false, 1600, true}, {1.9, false, 1599, false}, {2.0, false, 5000, false}, {0, true, 5000, false}};
    for (const auto& k : cases) {
        c.cpu = k.cpu;
        c.isFrontmost = k.frontmost;
        EXPECT_EQ(c.isIdle(600, k.now), k.idle) << k.cpu << " " << k.now;
    }
}

TEST_F(QuitCandidates, ARowIsItsAppsCandidateElseAOneProcessStop) {
    ProcessSnapshot s;
    s.apps = {app("Zed", "/Applications/Zed.app", "dev.zed.Zed", 900 * MiB, 500),
              app("Tiny", "/Applications/Tiny.app", std::nullopt, 1 * MiB, 600)};
    const auto candidates = CandidateBuilder::from(s, std::nullopt);
    ProcessRow row;
    row.id = "500-17";
    row.pid = 500;
    row.name = "zed";
    row.footprint = 300 * MiB;
    row.cpu = 4;
    row.startDate = 1'700'000'000;

    // The main process of a listed app stands for the whole app.
    const auto zed = CandidateBuilder::forRow(row, s, candidates, 1);
    EXPECT_EQ(zed.id, "app:/Applications/Zed.app");
    EXPECT_EQ(zed.footprint, 900 * MiB);

    // An app too small to be listed, and a plain process, stop just that process.
    for (const int32_t pid : {600, 4242}) {
        row.pid = pid;
        const auto c = CandidateBuilder::forRow(row, s, candidates, 1);
        // The id is built from row.id, not from the pid, so it stays "pid:500-17" while the loop
        // changes row.pid.
        EXPECT_EQ(c.id, "pid:500-17");
        EXPECT_EQ(c.name, "zed (PID " + std::to_string(pid) + ")");
        EXPECT_EQ(c.quitMethod, Method::processes({ProcessIdentity(pid, row.startDate)}));
        EXPECT_EQ(c.footprint, 300 * MiB);
        EXPECT_EQ(c.startDate, row.startDate);
        // Such a candidate reports the process start as its last activity.
        EXPECT_EQ(c.lastActive, row.startDate);
        EXPECT_EQ(c.note, "Gửi tín hiệu dừng nhẹ (SIGTERM).");
        EXPECT_FALSE(c.blockedReason.has_value());
    }

    // Never our own process, and no footprint reads as nothing to free.
    row.footprint.reset();
    // The loop left row.pid at 4242, and passing 4242 as the own pid makes this row our own
    // process. The earlier calls passed 1, which matched no row.
    const auto self = CandidateBuilder::forRow(row, s, candidates, 4242);
    EXPECT_TRUE(self.blockedReason.has_value());
    EXPECT_EQ(self.footprint, 0u);
}
