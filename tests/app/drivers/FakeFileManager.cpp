// A stand-in file manager for tests. It owns org.freedesktop.FileManager1 on
// the session bus, appends every ShowItems / ShowFolders / ShowItemProperties
// call as one JSON line ({"method", "uris", "startup"}) to the file named by
// its first argument, and prints "ready" once it owns the name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstdio>

class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
  public:
    explicit FakeFileManager(QString log) : log_(std::move(log)) {}

  public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startupId) { record("ShowItems", uris, startupId); }
    void ShowFolders(const QStringList& uris, const QString& startupId) { record("ShowFolders", uris, startupId); }
    void ShowItemProperties(const QStringList& uris, const QString& startupId) {
        record("ShowItemProperties", uris, startupId);
    }

  private:
    void record(const QString& method, const QStringList& uris, const QString& startupId) {
        const QJsonObject line{{"method", method}, {"uris", QJsonArray::fromStringList(uris)}, {"startup", startupId}};
        QFile f(log_);
        if (f.open(QIODevice::Append)) f.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    }
    QString log_;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: FakeFileManager <log file>\n");
        return 2;
    }
    FakeFileManager server(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() ||
        !bus.registerObject("/org/freedesktop/FileManager1", &server, QDBusConnection::ExportAllSlots) ||
        !bus.registerService("org.freedesktop.FileManager1")) {
        std::fprintf(stderr, "FakeFileManager: cannot own org.freedesktop.FileManager1: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "FakeFileManager.moc"
