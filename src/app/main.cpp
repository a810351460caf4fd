// tolvane: the tray application. The measurement modes answer first, before
// anything of the app exists. A start while Tolvane already runs in this
// session hands its options to that app and ends; otherwise the app starts
// its one Monitor and the shell around it (tray, main window, launch options).
#include "monitor/MeasurementModes.hpp"
#include "monitor/Monitor.hpp"
#include "services/AppLanguage.hpp"
#include "services/QuitSignals.hpp"
#include "services/Settings.hpp"
#include "shell/SingleInstance.hpp"
#include "shell/TolvaneApp.hpp"
#include "platform/DataPaths.hpp"
#include "processes/ProcessReader.hpp"

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace tolvane;
    const std::vector<std::string> arguments(argv, argv + argc);
    if (const auto outcome = MeasurementModes::run(arguments, platform::DataPaths::measurements())) {
        std::fwrite(outcome->output.data(), 1, outcome->output.size(), stdout);
        std::fflush(stdout);
        return outcome->exitCode;
    }

    // Before the Monitor's tracker sizes itself by it: desktop sessions start
    // programs with a soft limit of 1024 open files, which keeps the stat
    // files of only half the processes of a busy machine open between ticks.
    ProcessReader::raiseFileLimit();
    QApplication app(argc, argv);
    // First, so that a signal during the start-up still ends the app through its quit path.
    QuitSignals::install();
    QApplication::setApplicationName("Tolvane");
    QApplication::setOrganizationName("Tolvane");
    QApplication::setApplicationDisplayName("Tolvane");
    QApplication::setDesktopFileName("tolvane");
    QApplication::setQuitOnLastWindowClosed(false);
    // Before the Monitor: a start that only hands over reads and writes nothing.
    SingleInstance instance;
    if (!TolvaneApp::showsNothing(QApplication::arguments()) &&
        instance.claim(QApplication::arguments()) == SingleInstance::Claim::handedOver)
        return 0;
    {
        const Settings settings;
        AppLanguage::install(app, AppLanguage::decide(settings.language()));
    }

    Monitor monitor;
    TolvaneApp shell(monitor, QApplication::arguments());
    QObject::connect(&instance, &SingleInstance::openRequested, &shell, &TolvaneApp::open);
    return app.exec();
}
