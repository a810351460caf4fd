// Revealing through org.freedesktop.FileManager1 with a folder-opening fallback.
#include "services/RevealInFileManager.hpp"

#include <QCoreApplication>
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
    // Made absolute and cleaned first, so each pass of the loop strips one real component: with
    // only /home/a present, /home/a/gone/x.txt goes to /home/a/gone, then /home/a. An existing
    // file gives its parent, and the "/" test ends the climb.
    QString folder = QDir::cleanPath(QDir(path).absolutePath());
    while (!QFileInfo(folder).isDir() && folder != "/") folder = QFileInfo(folder).absolutePath();
    return folder;
}

bool openFolder(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(nearestFolder(path))); }

// The Vietnamese source text is the lookup key, and what shows when no translation is loaded.
QString failureText() {
    return QCoreApplication::translate(
        "Tolvane", "Không mở được thư mục: máy chưa có trình quản lý tệp hoặc ứng dụng mở thư mục.");
}

} // namespace RevealInFileManager

void revealInFileManager(const QString& path, RevealDone done) {
    revealInFileManager(path, QDBusConnection::sessionBus(), std::move(done));
}

void revealInFileManager(const QString& path, const QDBusConnection& bus, RevealDone done) {
    auto finish = [done = std::move(done)](bool shown) {
        if (done) done(shown);
    };
    const QFileInfo info(path);
    // On this branch `done` runs before the function returns; otherwise it runs later, from the
    // event loop.
    if (!info.exists() || !bus.isConnected()) {
        finish(RevealInFileManager::openFolder(path));
        return;
    }
    auto call =
        QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                       "org.freedesktop.FileManager1", info.isDir() ? "ShowFolders" : "ShowItems");
    // The method takes URIs, not paths, so a space travels as %20; the empty string is the startup
    // id.
    call << QStringList{QString::fromUtf8(QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded())} << QString();
    // The file manager may take a moment to start; the GUI thread never waits for it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000));
    // Captured by value, since the function has returned by the time the reply arrives.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [path, finish](QDBusPendingCallWatcher* w) {
        // The folder is opened only on an error reply, which includes no answer within 10 s.
        finish(!w->isError() || RevealInFileManager::openFolder(path));
        // Deferred because the watcher is still emitting this signal.
        w->deleteLater();
    });
}

} // namespace tolvane
