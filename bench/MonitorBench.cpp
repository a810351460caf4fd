// CPU time of the real Monitor's ticks on this machine, per thread: one system
// tick (reading, recorders, incident watch, agent sharing, evaluation) on the
// GUI thread, and one process tick with the processes page shown: the
// analysis on its thread plus the evaluation back on the GUI thread. The
// process tick reads the table once and finds the running applications among
// its records, with a tracker that keeps the stat files open; the same tick
// through the separate running-apps walk of /proc is measured beside it. Each
// process tick is 10 s after the previous one on the Monitor's clock, as
// while the page is shown, so what is kept for a while (ports) is kept as
// long as in the app. Files go to a temporary HOME.
#include "monitor/Monitor.hpp"
#include "processes/ProcessAnalyzer.hpp"
#include "processes/RunningAppReader.hpp"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <optional>

using namespace tolvane;

namespace {

double threadCPUSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Bench {
    QTemporaryDir home;
    std::atomic<double> analysisCPU{0};
    std::atomic<double> clockOffset{0};
    std::unique_ptr<Monitor> monitor;

    explicit Bench(bool onePass) {
        qunsetenv("TOLVANE_MEASUREMENTS_DIR");
        qunsetenv("TOLVANE_AGENTS_DIR");
        Monitor::Sources sources = Monitor::Sources::live();
        sources.home = home.path();
        sources.settingsFile = home.path() + "/Tolvane.conf";
        sources.watchSleep = false;
        sources.clock = [this] { return Time::now() + clockOffset.load(); };
        auto analyse = sources.analyse;
        if (onePass) {
            // Made on the analysis thread, its only user.
            auto analyzer = std::make_shared<std::unique_ptr<ProcessAnalyzer>>();
            auto apps = std::make_shared<std::unique_ptr<RunningAppReader>>();
            sources.runningApps = [] { return std::vector<RunningApp>{}; };
            analyse = [analyzer, apps](const std::vector<RunningApp>&, TimePoint now) {
                if (!*analyzer)
                    *analyzer = std::make_unique<ProcessAnalyzer>(ProcessReader::workingDirectory,
                                                                  ProcessAnalyzer::trackedRecords(true));
                if (!*apps) *apps = std::make_unique<RunningAppReader>();
                return (*analyzer)->runWithApps(
                    [&](const std::vector<ProcessRecord>& records, TimePoint at) {
                        auto found = (*apps)->list(records, at);
                        (*apps)->markFrontmost(found, std::nullopt); // no display here to say
                        return found;
                    },
                    now);
            };
        }
        auto listApps = sources.runningApps;
        sources.runningApps = [this, listApps] {
            const double began = threadCPUSeconds();
            auto apps = listApps();
            analysisCPU = analysisCPU + (threadCPUSeconds() - began);
            return apps;
        };
        sources.analyse = [this, analyse](const std::vector<RunningApp>& apps, TimePoint now) {
            const double began = threadCPUSeconds();
            auto snapshot = analyse(apps, now);
            analysisCPU = analysisCPU + (threadCPUSeconds() - began);
            return snapshot;
        };
        monitor = std::make_unique<Monitor>(sources);
        monitor->setPage(Page::processes);
        monitor->reportVisibility("main-window", true);
        waitForAnalysis();
    }

    // Waits for the analysis to come back; returns the GUI thread's CPU for
    // taking the result in (the recorder and the evaluation).
    double waitForAnalysis() {
        std::optional<double> arrived;
        auto connection =
            QObject::connect(monitor.get(), &Monitor::processesChanged, [&] { arrived = threadCPUSeconds(); });
        while (!arrived) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const double taken = threadCPUSeconds() - *arrived;
        QObject::disconnect(connection);
        return taken;
    }
};

std::unique_ptr<Bench> onePass, twoPasses;
Bench& bench(bool single) {
    auto& instance = single ? onePass : twoPasses;
    if (!instance) instance = std::make_unique<Bench>(single);
    return *instance;
}

void BM_SystemTick(benchmark::State& state) {
    Monitor& monitor = *bench(true).monitor;
    for (auto _ : state) {
        const double began = threadCPUSeconds();
        monitor.sampleSystem();
        state.SetIterationTime(threadCPUSeconds() - began);
    }
}
BENCHMARK(BM_SystemTick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void processTick(benchmark::State& state, bool single) {
    Bench& b = bench(single);
    double analysis = 0, gui = 0;
    for (auto _ : state) {
        b.clockOffset = b.clockOffset + 10;
        b.analysisCPU = 0;
        const double began = threadCPUSeconds();
        b.monitor->sampleProcesses(); // the hand-over to the analysis thread
        const double asked = threadCPUSeconds() - began;
        const double guiPart = asked + b.waitForAnalysis();
        analysis += b.analysisCPU;
        gui += guiPart;
        state.SetIterationTime(b.analysisCPU + guiPart);
    }
    state.counters["analysis_ms"] = analysis * 1e3 / double(state.iterations());
    state.counters["gui_ms"] = gui * 1e3 / double(state.iterations());
}

void BM_ProcessTick(benchmark::State& state) { processTick(state, true); }
BENCHMARK(BM_ProcessTick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// The running applications from their own walk of /proc before the analysis.
void BM_ProcessTickTwoPasses(benchmark::State& state) { processTick(state, false); }
BENCHMARK(BM_ProcessTickTwoPasses)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    onePass.reset(); // before the application object goes
    twoPasses.reset();
    return 0;
}
