// ClientIcon: desktop entries are looked up on each construction (a cheap
// existence test per folder), their icons drawn by IconApp.
#include "settings/ClientIcon.hpp"

#include "platform/DataPaths.hpp"
#include "widgets/IconApp.hpp"
#include "widgets/Panels.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/Theme.hpp"

#include <QFileInfo>
#include <QPainter>

namespace tolvane {

namespace {

// Maps each client kind to the desktop file names of its application, looks for those files, and
// shows the result. The constructor searches once: a hit becomes an IconApp child that covers the
// widget, and a miss leaves app_ null, which makes paintEvent draw the tile.
std::vector<QString> entryNames(MCPClientKind kind) {
    switch (kind) {
    case MCPClientKind::claudeCode:
    case MCPClientKind::claudeDesktop: return {"claude-desktop.desktop", "claude.desktop"};
    case MCPClientKind::codex: return {"codex.desktop", "chatgpt.desktop"};
    case MCPClientKind::geminiCLI: return {};
    case MCPClientKind::cursor: return {"cursor.desktop", "cursor_cursor.desktop"};
    case MCPClientKind::antigravity: return {"antigravity.desktop", "antigravity_antigravity.desktop"};
    }
    return {};
}

} // namespace

std::optional<QString> ClientIcon::entry(MCPClientKind kind, const QString& home, const QString& systemRoot) {
    const QString folders[] = {home + "/.local/share/applications",
                               home + "/.local/share/flatpak/exports/share/applications",
                               systemRoot + "/usr/share/applications",
                               systemRoot + "/usr/local/share/applications",
                               systemRoot + "/var/lib/flatpak/exports/share/applications",
                               systemRoot + "/var/lib/snapd/desktop/applications"};
    // Names are the outer loop, so the name order outranks the folder order:
    // "claude-desktop.desktop" under /usr/share wins over "claude.desktop" in the user's folder.
    // For one name, the user's folders come first. An empty name list, as for geminiCLI, falls
    // through to none.
    for (const auto& name : entryNames(kind))
        for (const auto& folder : folders)
            if (const QString path = folder + "/" + name; QFileInfo(path).isFile()) return path;
    return std::nullopt;
}

ClientIcon::ClientIcon(MCPClientKind kind, int size, QWidget* parent) : QWidget(parent), size_(size) {
    setObjectName("clientIcon");
    setFixedSize(size, size);
    if (const auto path = entry(kind, QString::fromStdString(platform::DataPaths::home()))) {
        app_ = new IconApp(*path, size, this);
        app_->move(0, 0);
    }
}

void ClientIcon::paintEvent(QPaintEvent*) {
    if (app_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    RoundPanel::paint(p, QRectF(rect()), Tint{"primaryText", 0.06}.colour(), {}, 6);
    // pixelSize() is -1 for a font sized in points; QFontInfo then gives the size in pixels. The
    // glyph is never smaller than 10.
    const int glyph = qMax(10, Theme::font(Theme::TextStyle::body).pixelSize() > 0
                                   ? Theme::font(Theme::TextStyle::body).pixelSize()
                                   : QFontInfo(Theme::font(Theme::TextStyle::body)).pixelSize());
    const QPixmap symbol = Symbol::pixmap("terminal", Theme::colour("secondaryText"), glyph, devicePixelRatioF());
    // Centres the glyph: a 28 wide tile with a 14 pixel glyph draws it at 7.
    const QPointF at((width() - glyph) / 2.0, (height() - glyph) / 2.0);
    p.drawPixmap(at, symbol);
}

} // namespace tolvane
