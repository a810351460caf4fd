// The name is given up as the app starts to quit, so a start in that moment
// (the relaunch after a language change waits for the old process anyway)
// takes it instead of handing its options to a process that is going away.
#include "shell/SingleInstance.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>

#include <cstdio>

namespace tolvane {

namespace {

// Long enough for a running app that is still building its first readings.
constexpr int answerTimeoutMs = 5000;

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() { release(); }

SingleInstance::Claim SingleInstance::claim(const QStringList& arguments) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return Claim::alone;
    // The object first: a later start may call as soon as the name is ours.
    if (!registered_) registered_ = bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);
    if (!registered_) return Claim::alone;
    QString failure;
    // A second round covers an owner that ended between our two requests.
    for (int round = 0; round < 2; ++round) {
        if (bus.interface()
                ->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                  QDBusConnectionInterface::DontAllowReplacement)
                .value() == QDBusConnectionInterface::ServiceRegistered) {
            owned_ = true;
            connect(qApp, &QCoreApplication::aboutToQuit, this, &SingleInstance::release);
            return Claim::owner;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, serviceName, "Open");
        call << arguments;
        const QDBusMessage reply = bus.call(call, QDBus::Block, answerTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage) return Claim::handedOver;
        failure = reply.errorMessage();
        if (QDBusError(reply).type() != QDBusError::ServiceUnknown) break;
    }
    std::fprintf(stderr, "tolvane: the running Tolvane did not answer (%s); starting another one\n",
                 qPrintable(failure));
    return Claim::alone;
}

void SingleInstance::Open(const QStringList& arguments) { Q_EMIT openRequested(arguments); }

void SingleInstance::release() {
    if (!owned_) return;
    owned_ = false;
    QDBusConnection::sessionBus().unregisterService(serviceName);
}

} // namespace tolvane
