// CPU time of the real Monitor's ticks on this machine, per thread: one system
// tick (reading, recorders, incident watch, agent sharing, evaluation) on the
// GUI thread, and one process tick: the analysis on its thread plus the
// evaluation back on the GUI thread. Files go to a temporary HOME.
#include "monitor/Monitor.hpp"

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
    std::unique_ptr<Monitor> monitor;

    Bench() {
        qunsetenv("TOLVANE_MEASUREMENTS_DIR");
        qunsetenv("TOLVANE_AGENTS_DIR");
        Monitor::Sources sources = Monitor::Sources::live();
        sources.home = home.path();
        sources.settingsFile = home.path() + "/Tolvane.conf";
        sources.watchSleep = false;
        auto analyse = sources.analyse;
        sources.analyse = [this, analyse](const std::vector<RunningApp>& apps, TimePoint now) {
            const double began = threadCPUSeconds();
            auto snapshot = analyse(apps, now);
            analysisCPU = analysisCPU + (threadCPUSeconds() - began);
            return snapshot;
        };
        monitor = std::make_unique<Monitor>(sources);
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
        b.analysisCPU = 0;
        const double began = threadCPUSeconds();
        b.monitor->sampleProcesses(); // the running apps and the hand-over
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
