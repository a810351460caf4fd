// A stand-in desktop portal for tests: owns org.freedesktop.portal.Desktop on
// the session bus and answers org.freedesktop.portal.Settings.Read for the
// "<namespace> <key> <value>" triples given as arguments (a value of true or
// false is a boolean, a number an unsigned integer), wrapped twice in a variant
// as the real portal does. Each line "<namespace> <key> <value>" on its input
// changes the value and emits SettingChanged. Prints "ready" once it owns the name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMap>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace {

QVariant parsed(const QString& text) {
    if (text == "true" || text == "false") return text == "true";
    return text.toUInt();
}

} // namespace

class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
  public:
    void set(const QString& nameSpace, const QString& key, const QVariant& value, bool announce) {
        values_[nameSpace + '\n' + key] = value;
        if (announce) Q_EMIT SettingChanged(nameSpace, key, QDBusVariant(value));
    }

  public Q_SLOTS:
    QDBusVariant Read(const QString& nameSpace, const QString& key, const QDBusMessage& message) {
        const auto it = values_.constFind(nameSpace + '\n' + key);
        if (it == values_.constEnd()) {
            message.setDelayedReply(true);
            QDBusConnection::sessionBus().send(
                message.createErrorReply("org.freedesktop.portal.Error.NotFound", "no such setting"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*it)));
    }

  Q_SIGNALS:
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

  private:
    QMap<QString, QVariant> values_;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qRegisterMetaType<QDBusVariant>(); // relayed by the SettingChanged signal
    FakePortal portal;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i + 2 < args.size(); i += 3) portal.set(args[i], args[i + 1], parsed(args[i + 2]), false);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() ||
        !bus.registerObject("/org/freedesktop/portal/desktop", &portal,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
        !bus.registerService("org.freedesktop.portal.Desktop")) {
        std::fprintf(stderr, "FakePortal: cannot own org.freedesktop.portal.Desktop\n");
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        for (const QString& line : QString::fromUtf8(buffer, int(n)).split('\n', Qt::SkipEmptyParts)) {
            const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
            if (parts.size() == 3) portal.set(parts[0], parts[1], parsed(parts[2]), true);
        }
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "FakePortal.moc"
