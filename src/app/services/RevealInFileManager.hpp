// Shows a file or folder in the desktop's file manager: the file manager's
// session-bus service selects it when there is one, otherwise the nearest
// folder that exists is opened with the desktop's URL handler.
#pragma once

#include <QDBusConnection>
#include <QString>

namespace tolvane {

// Asks the file manager without waiting; a missing service, a failed call or
// a path that is gone falls back to opening the nearest existing folder.
// Never reports an error of its own.
void revealInFileManager(const QString& path);
void revealInFileManager(const QString& path, const QDBusConnection& bus);

namespace RevealInFileManager {
// The folder opened as the fallback: the path itself when it is an existing
// folder, else the closest ancestor that exists ("/" at worst).
QString nearestFolder(const QString& path);
// Opens nearestFolder(path) with QDesktopServices.
void openFolder(const QString& path);
} // namespace RevealInFileManager

} // namespace tolvane
