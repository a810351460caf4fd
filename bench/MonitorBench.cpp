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

    Bench() {
        qunsetenv("TOLVANE_MEASUREMENTS_DIR");
        qunsetenv("TOLVANE_AGENTS_DIR");
        Monitor::Sources sources = Monitor::Sources::live();
        sources.home = home.path();
        sources.settingsFile = home.path() + "/Tolvane.conf";
        sources.watchSleep = false;
        sources.clock = [this] { return Time::now() + clockOffset.load(); };
        // The app's own analysis: one walk of /proc, the running apps among its records.
        auto analyse = sources.analyse;
        sources.analyse = [this, analyse](std::optional<pid_t> frontmost, TimePoint now) {
            const double began = threadCPUSeconds();
            auto snapshot = analyse(frontmost, now);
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

std::unique_ptr<Bench> instance;
Bench& bench() {
    if (!instance) instance = std::make_unique<Bench>();
    return *instance;
}

void BM_SystemTick(benchmark::State& state) {
    Monitor& monitor = *bench().monitor;
    for (auto _ : state) {
        const double began = threadCPUSeconds();
        monitor.sampleSystem();
        state.SetIterationTime(threadCPUSeconds() - began);
    }
}
BENCHMARK(BM_SystemTick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ProcessTick(benchmark::State& state) {
    Bench& b = bench();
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

BENCHMARK(BM_ProcessTick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    instance.reset(); // before the application object goes
    return 0;
}
