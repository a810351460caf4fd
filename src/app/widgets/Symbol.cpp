// Reads the embedded symbol table once and renders tinted SVGs into a cache.
#include "widgets/Symbol.hpp"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <map>

namespace tolvane {

namespace Symbol {

namespace {

// Turns symbol names into tinted pixmaps. A name is looked up in the table, which is parsed on
// first use, and its SVG is recoloured, rendered and put in a shared cache; where no file opens, a
// grey square takes its place. icon() is built from the same cached pixmaps.
const QString resourceFolder = QStringLiteral(":/symbols/");

// A name is added to both members or to neither. The transparent std::less<> lets find() take a
// string_view without building a string.
struct Table {
    std::vector<std::string> names;
    std::map<std::string, QString, std::less<>> files; // name -> resource path
};

const Table& table() {
    static const Table t = [] {
        Table t;
        QFile f(resourceFolder + QStringLiteral("symbols.txt"));
        // Without the file the table stays empty for the whole run, and each name is treated as
        // unknown.
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return t;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
            const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // A line must be exactly a name and a file's base name: "a b" maps a to
            // :/symbols/b.svg.
            if (parts.size() != 2) continue;
            const std::string name = parts[0].toStdString();
            // For a repeated name the first line wins, and the name is listed once.
            if (t.files.emplace(name, resourceFolder + parts[1] + QStringLiteral(".svg")).second)
                t.names.push_back(name);
        }
        return t;
    }();
    return t;
}

QPixmap neutralSquare(int size, qreal ratio) {
    QPixmap pm(QSize(size, size) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(128, 128, 128, 110));
    // A size of 20 gives an inset of 3 and a square of 14.
    const qreal inset = size * 0.15;
    p.drawRoundedRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset), size * 0.12, size * 0.12);
    return pm;
}

QHash<QString, QPixmap>& cache() {
    // Emptied while the application object still exists: pixmaps must not
    // outlive the GUI.
    static auto* hash = [] {
        static QHash<QString, QPixmap> made;
        // Registered once, on first use of the cache; it runs when the application object is
        // destroyed.
        qAddPostRoutine([] { made.clear(); });
        return &made;
    }();
    return *hash;
}

} // namespace

const std::vector<std::string>& names() { return table().names; }

QString file(std::string_view name) {
    const auto& files = table().files;
    const auto it = files.find(name);
    return it == files.end() ? QString() : it->second;
}

bool resolves(std::string_view name) {
    const QString path = file(name);
    // Both checks are needed, as the table may name a file that is not embedded.
    return !path.isEmpty() && QFile::exists(path);
}

QPixmap pixmap(std::string_view name, const QColor& colour, int size, qreal devicePixelRatio) {
    // rgba() includes the alpha, so one tint at two opacities makes two entries.
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(QString::fromUtf8(name.data(), qsizetype(name.size())))
                            .arg(colour.rgba())
                            .arg(size)
                            .arg(devicePixelRatio);
    if (const auto it = cache().constFind(key); it != cache().constEnd()) return *it;

    QPixmap pm;
    QFile f(file(name));
    // An unknown name has an empty path, which fails to open just as a missing file does. The
    // square is cached under the same key.
    if (!f.open(QIODevice::ReadOnly)) {
        pm = neutralSquare(size, devicePixelRatio);
    } else {
        // The icons paint with `currentColor`; the alpha goes through the painter
        // because SVG colour text has none.
        QByteArray svg = f.readAll();
        svg.replace("currentColor", colour.name(QColor::HexRgb).toLatin1());
        QSvgRenderer renderer(svg);
        pm = QPixmap(QSize(size, size) * devicePixelRatio);
        pm.setDevicePixelRatio(devicePixelRatio);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(colour.alphaF());
        renderer.render(&p, QRectF(0, 0, size, size));
    }
    cache().insert(key, pm);
    return pm;
}

QIcon icon(std::string_view name, const QColor& colour, int size) {
    QIcon result;
    result.addPixmap(pixmap(name, colour, size, 1.0));
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Ratio 1 is already in the icon, so it is not added twice.
    if (ratio != 1.0) result.addPixmap(pixmap(name, colour, size, ratio));
    return result;
}

void clearCache() {
    // squeeze(): an emptied hash keeps its buckets otherwise.
    cache().clear();
    cache().squeeze();
}

} // namespace Symbol

} // namespace tolvane
