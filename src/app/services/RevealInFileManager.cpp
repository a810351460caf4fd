// Revealing through org.freedesktop.FileManager1 with a folder-opening fallback.
#include "services/RevealInFileManager.hpp"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace tolvane {

namespace RevealInFileManager {

QString nearestFolder(const QString& path) {
    QString folder = QDir::cleanPath(QDir(path).absolutePath());
    while (!QFileInfo(folder).isDir() && folder != "/") folder = QFileInfo(folder).absolutePath();
    return folder;
}

void openFolder(const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(nearestFolder(path))); }

} // namespace RevealInFileManager

void revealInFileManager(const QString& path) { revealInFileManager(path, QDBusConnection::sessionBus()); }

void revealInFileManager(const QString& path, const QDBusConnection& bus) {
    const QFileInfo info(path);
    if (!info.exists() || !bus.isConnected()) {
        RevealInFileManager::openFolder(path);
        return;
    }
    auto call =
        QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                       "org.freedesktop.FileManager1", info.isDir() ? "ShowFolders" : "ShowItems");
    call << QStringList{QString::fromUtf8(QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded())} << QString();
    // The file manager may take a moment to start; the GUI thread never waits for it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [path](QDBusPendingCallWatcher* w) {
        if (w->isError()) RevealInFileManager::openFolder(path);
        w->deleteLater();
    });
}

} // namespace tolvane
