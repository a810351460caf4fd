// A stand-in desktop notification server for tests. It owns
// org.freedesktop.Notifications on the session bus, appends every Notify call
// as one JSON line to the file named by its first argument, prints "ready"
// once it owns the name, and on a line "invoke <id>" on its standard input
// emits ActionInvoked(id, "default") as if the user had clicked.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    explicit FakeNotifications(QString log) : log_(std::move(log)) {}

    void invoke(uint id) { Q_EMIT ActionInvoked(id, QStringLiteral("default")); }

  public Q_SLOTS:
    QStringList GetCapabilities() { return {"actions", "body", "sound"}; }

    uint Notify(const QString& appName, uint replacesID, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout) {
        const uint id = replacesID != 0 ? replacesID : ++lastID_;
        QJsonObject hintObject;
        for (auto it = hints.begin(); it != hints.end(); ++it) {
            if (it.value().metaType().id() == QMetaType::UChar)
                hintObject.insert(it.key(), int(it.value().value<uchar>()));
            else hintObject.insert(it.key(), QJsonValue::fromVariant(it.value()));
        }
        // Servers read urgency only as a byte; recorded so tests can check the wire type.
        if (hints.contains("urgency"))
            hintObject.insert("urgency-is-byte", hints.value("urgency").metaType().id() == QMetaType::UChar);
        const QJsonObject line{
            {"app_name", appName},
            {"replaces_id", qint64(replacesID)},
            {"id", qint64(id)},
            {"app_icon", appIcon},
            {"summary", summary},
            {"body", body},
            {"actions", QJsonArray::fromStringList(actions)},
            {"hints", hintObject},
            {"expire_timeout", expireTimeout},
        };
        QFile f(log_);
        if (f.open(QIODevice::Append)) f.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
        return id;
    }

    void CloseNotification(uint id) { Q_EMIT NotificationClosed(id, 3); }

    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = "Tolvane tests";
        version = "1";
        specVersion = "1.2";
        return "FakeNotifications";
    }

  Q_SIGNALS:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

  private:
    QString log_;
    uint lastID_ = 0;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: FakeNotifications <log file>\n");
        return 2;
    }
    FakeNotifications server(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() ||
        !bus.registerObject("/org/freedesktop/Notifications", &server,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
        !bus.registerService("org.freedesktop.Notifications")) {
        std::fprintf(stderr, "FakeNotifications: cannot own org.freedesktop.Notifications: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    // Standard input is read on its own thread; each command runs on the main one.
    std::thread([&server, &app] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line.rfind("invoke ", 0) != 0) continue;
            const uint id = uint(std::strtoul(line.c_str() + 7, nullptr, 10));
            QMetaObject::invokeMethod(
                &server, [&server, id] { server.invoke(id); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    }).detach();
    return app.exec();
}

#include "FakeNotifications.moc"
