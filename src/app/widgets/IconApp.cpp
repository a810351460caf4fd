// An entry's icon comes from the core's desktop-entry reader, once per path
// (the cache below keeps the result); QIcon::fromTheme does the theme lookup
// and QFileIconProvider covers everything else; a path with no icon at all is
// drawn as a plain application window.
#include "widgets/IconApp.hpp"

#include "platform/DesktopEntry.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/Theme.hpp"

#include <QCoreApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {

// The entry's Icon, or an empty text.
QString desktopIconName(const QString& path) {
    const auto entry = platform::DesktopEntry::read(path.toStdString());
    const auto icon = entry ? entry->icon() : std::nullopt;
    return icon ? QString::fromStdString(*icon) : QString();
}

QIcon lookUp(const QString& path) {
    if (path.endsWith(QLatin1String(".desktop"))) {
        const QString name = desktopIconName(path);
        if (!name.isEmpty()) {
            if (QFileInfo(name).isAbsolute()) {
                if (QFileInfo::exists(name)) {
                    QIcon icon(name);
                    if (!icon.isNull()) return icon;
                }
            } else if (QIcon icon = QIcon::fromTheme(name); !icon.isNull()) {
                return icon;
            }
        }
    }
    return QFileIconProvider().icon(QFileInfo(path));
}

QHash<QString, QIcon>& cache() {
    // Emptied while the application object still exists: icons must not
    // outlive the GUI.
    static auto* hash = [] {
        static QHash<QString, QIcon> made;
        qAddPostRoutine([] { made.clear(); });
        return &made;
    }();
    return *hash;
}

} // namespace

QIcon IconApp::icon(const QString& path) {
    if (const auto it = cache().constFind(path); it != cache().constEnd()) return *it;
    QIcon icon = lookUp(path);
    cache().insert(path, icon);
    return icon;
}

void IconApp::clearCache() {
    cache().clear();
    cache().squeeze();
}

IconApp::IconApp(const QString& path, int size, QWidget* parent) : QWidget(parent), icon_(icon(path)), size_(size) {
    setObjectName(QStringLiteral("iconApp"));
    setFixedSize(size, size);
}

void IconApp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPixmap pm = icon_.pixmap(QSize(size_, size_), devicePixelRatioF());
    if (pm.isNull()) {
        // Nothing for this path (it is gone, or no icon theme is installed):
        // a plain application window, so the row keeps its icon column.
        const int inner = std::max(1, int(std::lround(0.8 * size_)));
        pm = Symbol::icon("macwindow", Theme::colour("secondaryText"), inner)
                 .pixmap(QSize(inner, inner), devicePixelRatioF());
        const double offset = (size_ - inner) / 2.0;
        p.drawPixmap(QRectF(offset, offset, inner, inner), pm, QRectF(pm.rect()));
        return;
    }
    p.drawPixmap(QRectF(0, 0, size_, size_), pm, QRectF(pm.rect()));
}

} // namespace tolvane
