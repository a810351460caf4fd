// A worker process for the hub's concurrency tests and benchmark: registers an
// agent on a hub folder and runs many transactions against it, writing what it
// saw to a report file for the test to check afterwards.
//
//   hub_worker <hub dir> <name> <iterations> <report file> <start file> [mode]
//
// It waits until <start file> exists so that all workers begin together.
// Modes:
//   mixed    (default) heartbeat / acquire / renew / release / post / read, holding
//            the heavy slot for a few steps at a time
//   churn    rewrites the state again and again (for SIGKILL tests); runs until killed
//   bench    only heartbeats (one transaction each); reports the latency of each
//
// Report lines, each written as soon as it is known:
//   agent <id>
//   num <n>                     every number the hub handed out to this worker, in order
//   hold <slot> <t0> <t1>       a heavy slot held from t0 (after the grant returned) to
//                               t1 (before the release was asked), CLOCK_MONOTONIC ns
//   post <seq> <text>           a stored message
//   logs <count>                lines appended to log.jsonl ("<name> <k>" details, k from 1)
//   violation <text>            something this worker saw that must never happen
//   latency <ns>                (bench) one transaction
#include "hub/AgentHub.hpp"
#include "base/Files.hpp"
#include "base/Numbers.hpp"
#include "processes/ProcessIdentity.hpp"

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

using namespace tolvane;

namespace {

int64_t monotonicNanos() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t numberOf(const std::string& id) { return Numbers::parseInteger(id.substr(1)).value_or(-1); }

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: hub_worker <dir> <name> <iterations> <report> <start> [mode]\n");
        return 2;
    }
    const std::string dir = argv[1], name = argv[2], reportPath = argv[4], startFile = argv[5];
    const int iterations = int(Numbers::parseInteger(argv[3]).value_or(100));
    const std::string mode = argc > 6 ? argv[6] : "mixed";

    while (!Files::exists(startFile)) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // The churn writers use the live probes, so a killed writer is dropped as in
    // the product; the many-process run asks only whether the pid exists, which
    // keeps sixteen processes under a sanitizer within the test's time.
    HubChecks checks = HubChecks::live();
    if (mode != "churn") checks.isAlive = [](const ProcessIdentity& identity) { return ::kill(identity.pid, 0) == 0; };
    AgentHub hub(dir, checks);
    // Each line is written as it is noted, so a worker killed at any point
    // has reported everything the hub acknowledged to it before.
    const int reportFD = ::open(reportPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (reportFD < 0) return 1;
    auto note = [&](const std::string& line) { Files::writeAll(reportFD, line + "\n"); };
    int64_t lastNumber = 0;
    auto handedOut = [&](int64_t n) {
        note("num " + Numbers::formatInteger(n));
        if (n <= lastNumber)
            note("violation number " + Numbers::formatInteger(n) + " after " + Numbers::formatInteger(lastNumber));
        lastNumber = n;
    };

    const auto self = ProcessIdentity::read(getpid());
    const auto parent = ProcessIdentity::read(getppid());
    std::optional<ProcessIdentity> mcp, session;
    if (self) mcp = self->first;
    if (parent) session = parent->first;
    const auto registered =
        hub.registerAgent("worker", name, std::string("harness"), getpid(), mcp, session, Time::now());
    if (!std::holds_alternative<AgentHub::Registered>(registered)) {
        note("violation hub full");
        return 1;
    }
    const std::string id = std::get<AgentHub::Registered>(registered).agent.id;
    note("agent " + id);
    handedOut(numberOf(id));

    if (mode == "churn") {
        // Keeps the state large and rewritten so a kill lands mid-transaction or mid-write.
        for (int k = 0;; ++k) hub.post(id, std::nullopt, std::string(400, char('a' + k % 26)), Time::now());
    }

    if (mode == "bench") {
        for (int i = 0; i < iterations; ++i) {
            const int64_t t0 = monotonicNanos();
            hub.heartbeat(id, Time::now());
            note("latency " + Numbers::formatInteger(monotonicNanos() - t0));
        }
        return 0;
    }

    std::mt19937 random(std::random_device{}());
    std::optional<std::string> held;
    int64_t heldSince = 0;
    int holdSteps = 0;
    int logs = 0;
    const HeavyKind kinds[] = {HeavyKind::gradle, HeavyKind::docker, HeavyKind::npmBuild};
    for (int i = 0; i < iterations; ++i) {
        const TimePoint now = Time::now();
        if (held && holdSteps-- <= 0) {
            const int64_t t1 = monotonicNanos();
            const auto result = hub.releaseSlot(id, *held, now);
            if (result != AgentHub::ReleaseResult::released) note("violation release of " + *held + " failed");
            note("hold " + *held + " " + Numbers::formatInteger(heldSince) + " " + Numbers::formatInteger(t1));
            held.reset();
        } else if (!held && random() % 3 == 0) {
            const auto result = hub.acquireSlot(id, kinds[random() % 3], 1800, 1, now);
            if (const auto* granted = std::get_if<AgentHub::Granted>(&result)) {
                heldSince = monotonicNanos();
                held = granted->slot.id;
                holdSteps = 1 + int(random() % 4);
                handedOut(numberOf(*held));
            } else if (std::holds_alternative<AgentHub::UnknownAgent>(result)) {
                note("violation agent unknown");
            } else if (std::holds_alternative<AgentHub::AlreadyHeld>(result)) {
                note("violation already held without a grant");
            }
        } else {
            // Posts are rarer than the other steps so the state stays near its
            // usual size (the cap of 200 is exercised by the unit tests).
            switch (random() % 12) {
            case 0: {
                const std::string text = name + "-" + Numbers::formatInteger(i);
                if (const auto message = hub.post(id, std::nullopt, text, now)) {
                    handedOut(message->seq);
                    note("post " + Numbers::formatInteger(message->seq) + " " + text);
                } else {
                    note("violation post refused");
                }
                break;
            }
            case 1:
            case 2:
            case 3:
            case 4:
                if (held) {
                    const auto renewed = hub.renewSlot(id, *held, 1800, now);
                    if (!std::holds_alternative<AgentHub::Renewed>(renewed)) note("violation renew of " + *held);
                } else {
                    hub.messages(id, 0, now);
                }
                break;
            case 5:
            case 6:
            case 7:
                if (!hub.heartbeat(id, now)) note("violation heartbeat refused");
                break;
            default:
                // The invariant, seen from inside the lock.
                hub.update(now, [&](HubState& state) {
                    int heavy = 0;
                    for (const auto& slot : state.slots) heavy += slot.kind != "other";
                    if (heavy > 1) note("violation " + Numbers::formatInteger(heavy) + " heavy slots held");
                });
                break;
            }
        }
        // Agents log outside the lock, as the MCP server does; long details make
        // the log pass 1 MiB and be halved while others append.
        hub.log(id, "step", name + " " + Numbers::formatInteger(++logs) + " " + std::string(290, '.'), now);
    }
    if (held) {
        const int64_t t1 = monotonicNanos();
        hub.releaseSlot(id, *held, Time::now());
        note("hold " + *held + " " + Numbers::formatInteger(heldSince) + " " + Numbers::formatInteger(t1));
    }
    // A worker still in the queue takes its turn before it leaves. Until the
    // test reaps it, an exited worker is still a live process to the others,
    // and at the head of the queue it would keep the slot from everyone.
    while (hub.mine(id, Time::now()).queuePosition) {
        const auto result = hub.acquireSlot(id, HeavyKind::gradle, 1800, 1, Time::now());
        const auto* granted = std::get_if<AgentHub::Granted>(&result);
        if (!granted) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        const int64_t from = monotonicNanos();
        handedOut(numberOf(granted->slot.id));
        const int64_t to = monotonicNanos();
        if (hub.releaseSlot(id, granted->slot.id, Time::now()) != AgentHub::ReleaseResult::released)
            note("violation release of " + granted->slot.id + " failed");
        note("hold " + granted->slot.id + " " + Numbers::formatInteger(from) + " " + Numbers::formatInteger(to));
    }
    note("logs " + Numbers::formatInteger(logs));
    return ::close(reportFD) == 0 ? 0 : 1;
}
