// A self-pipe: the handler only writes one byte; the event loop reads it and
// quits, since nothing else may run inside a signal handler.
#include "services/QuitSignals.hpp"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tolvane::QuitSignals {

namespace {
int pipeFDs[2] = {-1, -1};

void onSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(pipeFDs[1], &byte, 1);
    errno = saved;
}
} // namespace

void install() {
    if (pipeFDs[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeFDs) != 0) return;
    auto* notifier = new QSocketNotifier(pipeFDs[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(), [] {
        char buffer[16];
        while (::read(pipeFDs[0], buffer, sizeof buffer) > 0) {}
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

} // namespace tolvane::QuitSignals
