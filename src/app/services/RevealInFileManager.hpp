// Shows a file or folder in the desktop's file manager: the file manager's
// session-bus service selects it when there is one, otherwise the nearest
// folder that exists is opened with the desktop's URL handler. Says whether
// either took the request, so that a page can tell the user when nothing on
// the machine opens folders.
#pragma once

#include <QDBusConnection>
#include <QString>

#include <functional>

namespace tolvane {

// Called once, on the GUI thread, with true when the file manager or the URL
// handler accepted the request and false when nothing could show the path.
using RevealDone = std::function<void(bool shown)>;

// Asks the file manager without waiting; a missing service, a failed call or
// a path that is gone falls back to opening the nearest existing folder.
void revealInFileManager(const QString& path, RevealDone done = {});
void revealInFileManager(const QString& path, const QDBusConnection& bus, RevealDone done = {});

namespace RevealInFileManager {
// The folder opened as the fallback: the path itself when it is an existing
// folder, else the closest ancestor that exists ("/" at worst).
QString nearestFolder(const QString& path);
// Opens nearestFolder(path) with QDesktopServices; false when no handler took it.
bool openFolder(const QString& path);
// The line a page shows when a reveal reports failure.
QString failureText();
} // namespace RevealInFileManager

} // namespace tolvane
