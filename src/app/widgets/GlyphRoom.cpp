// One filter on the application sees each label when it is polished (before
// its first layout), when its font changes and before it paints (its text or
// picture may have been replaced meanwhile). The room it adds is remembered on
// the label, so that a later pass replaces it instead of adding it again, and
// so that margins the label's owner set afterwards are kept as they are. A
// label with rich or selectable text gets the room inside its document.
#include "widgets/GlyphRoom.hpp"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QPicture>
#include <QPixmap>
#include <QPointer>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <cmath>

namespace tolvane::GlyphRoom {

namespace {

// Printable ASCII, the Latin-1 letters, the Vietnamese letters outside
// Latin-1 and the Latin Extended Additional block the stacked marks live in.
const QString& reachingLetters() {
    static const QString letters = [] {
        QString s;
        for (char16_t c = 0x21; c <= 0x7e; ++c) s += QChar(c);
        for (char16_t c = 0xc0; c <= 0xff; ++c) s += QChar(c);
        for (char16_t c : {0x102, 0x103, 0x110, 0x111, 0x128, 0x129, 0x168, 0x169, 0x1a0, 0x1a1, 0x1af, 0x1b0})
            s += QChar(c);
        for (char16_t c = 0x1ea0; c <= 0x1ef9; ++c) s += QChar(c);
        return s;
    }();
    return letters;
}

// The room of each label, and the margins the label had once it was given.
constexpr const char* givenRoom = "glyphRoom";
constexpr const char* marginsWithRoom = "glyphRoomMargins";
constexpr const char* documentRoom = "glyphRoom";

// Gives the document's first and last lines `room` inside the document;
// whether it changed anything.
bool placeInDocument(QTextDocument& document, const QMargins& room) {
    QTextFrameFormat format = document.rootFrame()->frameFormat();
    if (format.topMargin() == room.top() && format.bottomMargin() == room.bottom()) return false;
    format.setTopMargin(room.top());
    format.setBottomMargin(room.bottom());
    document.rootFrame()->setFrameFormat(format);
    return true;
}

// A label with rich or selectable text draws it as a document clipped to the
// document's own rectangle, so room in its margins stays empty: the room goes
// into the document, and again each time the label's new text resets it.
void fitDocument(QLabel& label, QTextDocument& document, const QMargins& room) {
    if (!document.property(documentRoom).isValid())
        QObject::connect(&document, &QTextDocument::contentsChanged, &document,
                         [&document] { placeInDocument(document, document.property(documentRoom).value<QMargins>()); });
    document.setProperty(documentRoom, QVariant::fromValue(room));
    // The label keeps its size until its text is laid out again.
    if (placeInDocument(document, room)) label.setIndent(label.indent());
}

void fit(QLabel& label) {
    const bool showsText = label.pixmap().isNull() && label.picture().isNull() && !label.movie();
    QMargins room = showsText ? of(label.font()) : QMargins();
    if (auto* document = showsText ? label.findChild<QTextDocument*>() : nullptr) {
        fitDocument(label, *document, room);
        room = {};
    }
    QMargins own = label.contentsMargins();
    const QVariant given = label.property(givenRoom);
    // Margins set by the label's owner since the room was given are its own, whole.
    if (given.isValid() && label.property(marginsWithRoom).value<QMargins>() == own) own -= given.value<QMargins>();
    const QMargins wanted = own + room;
    if (given.isValid() && given.value<QMargins>() == room && wanted == label.contentsMargins()) return;
    label.setProperty(givenRoom, QVariant::fromValue(room));
    label.setProperty(marginsWithRoom, QVariant::fromValue(wanted));
    if (wanted != label.contentsMargins()) label.setContentsMargins(wanted);
}

class Keeper final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::FontChange:
        case QEvent::Paint:
            if (auto* label = qobject_cast<QLabel*>(watched)) fit(*label);
            break;
        default: break;
        }
        return false;
    }
};

} // namespace

QMargins of(const QFont& font) {
    static QHash<QFont, QMargins> known;
    if (const auto found = known.constFind(font); found != known.constEnd()) return *found;
    const QFontMetricsF metrics(font);
    qreal above = 0;
    qreal below = 0;
    for (const QChar c : reachingLetters()) {
        const QRectF ink = metrics.boundingRect(c);
        above = std::max(above, -ink.top() - metrics.ascent());
        below = std::max(below, ink.bottom() - metrics.descent());
    }
    // A fraction of a pixel over the line still lights the pixel row past it.
    const QMargins room(0, int(std::ceil(above - 0.01)), 0, int(std::ceil(below - 0.01)));
    known.insert(font, room);
    return room;
}

QString padding(const QFont& font) {
    const QMargins room = of(font);
    return QStringLiteral("padding: %1px 0 %2px 0;").arg(room.top()).arg(room.bottom());
}

void install() {
    static QPointer<QObject> keeper;
    if (keeper || !qApp) return;
    keeper = new Keeper(qApp);
    qApp->installEventFilter(keeper);
}

} // namespace tolvane::GlyphRoom
