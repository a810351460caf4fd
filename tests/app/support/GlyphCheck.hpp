// Whether the texts under a widget are drawn whole in height: for each shown
// label and button, where its lines are painted (as QLabel and the button
// styles place them) and how far its letters reach above and below them,
// against the part of the widget that neither its own edges nor a parent cut
// off (a scroll area's viewport is not counted: scrolling brings the rest into
// view). Fonts whose stacked marks rise above their ascent (Ổ, Ẫ, Ể in DejaVu
// Sans) lose the top of those letters in a widget only as tall as a line.
// The pixel check grabs a one-line text and compares the rows its letters
// light with those of the same text drawn alone.
#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace tolvane::glyphcheck {

// A text as the widget paints it: its font, its lines, where the first line's
// box starts, and for a document the rows it is clipped to.
struct Placed {
    QFont font;
    QStringList lines;
    qreal firstLineTop = 0;
    std::optional<std::pair<qreal, qreal>> clip;
};

inline bool isRich(const QLabel* label) {
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

inline QStringList wrapped(const QString& text, const QFont& font, qreal width) {
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        if (paragraph.isEmpty()) lines << QString();
    }
    return lines;
}

// Where a block of `lines` in `font` starts in `room` when aligned vertically
// as `alignment` says.
inline qreal blockTop(const QRectF& room, qreal height, Qt::Alignment alignment) {
    if (alignment & Qt::AlignTop) return room.top();
    if (alignment & Qt::AlignBottom) return room.bottom() - height;
    return room.top() + (room.height() - height) / 2;
}

inline std::optional<Placed> placed(const QWidget* w) {
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        if (!label->pixmap().isNull() || label->text().isEmpty()) return std::nullopt;
        const int m = label->margin();
        const QRectF room = QRectF(label->contentsRect()).adjusted(m, m, -m, -m);
        const QString text =
            isRich(label) ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
        const QStringList lines =
            label->wordWrap() ? wrapped(text, label->font(), room.width()) : text.split(QLatin1Char('\n'));
        const QFontMetricsF metrics(label->font());
        const qreal block = metrics.height() + (lines.size() - 1) * metrics.lineSpacing();
        // Rich or selectable text is drawn as a document, clipped to the
        // document's rectangle, which starts at the top of its room when it
        // is taller than it; its first line lies below its root frame's margin.
        if (const auto* document = label->findChild<const QTextDocument*>()) {
            const QTextFrameFormat frame = document->rootFrame()->frameFormat();
            const qreal height = frame.topMargin() + block + frame.bottomMargin();
            const qreal top = std::max(blockTop(room, height, label->alignment()), room.top());
            return Placed{label->font(), lines, top + frame.topMargin(), std::pair{top, top + room.height()}};
        }
        return Placed{label->font(), lines, blockTop(room, block, label->alignment()), std::nullopt};
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
        const QString text = QString(button->text()).remove(QLatin1Char('&'));
        if (text.isEmpty()) return std::nullopt;
        QRectF room(button->rect());
        if (auto* push = qobject_cast<const QPushButton*>(button)) {
            QStyleOptionButton option;
            option.initFrom(push);
            option.text = push->text();
            option.icon = push->icon();
            option.iconSize = push->iconSize();
            if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
            room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
        }
        const QStringList lines = text.split(QLatin1Char('\n'));
        const QFontMetricsF metrics(button->font());
        const qreal block = metrics.height() + (lines.size() - 1) * metrics.lineSpacing();
        return Placed{button->font(), lines, blockTop(room, block, Qt::AlignVCenter), std::nullopt};
    }
    return std::nullopt;
}

// Where the letters of `p` reach, from the top of the first line's ink to
// the bottom of the last line's, in the widget's coordinates.
inline std::pair<qreal, qreal> inkSpan(const Placed& p) {
    const QFontMetricsF metrics(p.font);
    const qreal firstBaseline = p.firstLineTop + metrics.ascent();
    const qreal lastBaseline = firstBaseline + (p.lines.size() - 1) * metrics.lineSpacing();
    const auto inkOf = [&metrics](const QString& line) {
        return line.trimmed().isEmpty() ? QRectF() : metrics.boundingRect(line);
    };
    return {firstBaseline + inkOf(p.lines.constFirst()).top(), lastBaseline + inkOf(p.lines.constLast()).bottom()};
}

// The rows of `w` that no parent cuts off, in `w`'s coordinates.
inline std::pair<int, int> uncutRows(const QWidget* w) {
    QRect r = w->rect();
    for (const QWidget* child = w; !child->isWindow() && child->parentWidget(); child = child->parentWidget()) {
        const QWidget* parent = child->parentWidget();
        const auto* area =
            parent->parentWidget() ? qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
        if (area && area->viewport() == parent) break;
        r &= parent->rect().translated(-w->mapTo(parent, QPoint(0, 0)));
    }
    return {r.top(), r.bottom() + 1};
}

inline QString describe(const QWidget* w) {
    QString name = w->objectName();
    for (const QWidget* p = w->parentWidget(); name.isEmpty() && p; p = p->parentWidget())
        if (!p->objectName().isEmpty()) name = QStringLiteral("in ") + p->objectName();
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(w->metaObject()->className()), name);
}

// The shown texts under `root` whose letters reach past the rows painted for
// them, by more than half a pixel.
inline QStringList cutLetters(QWidget* root) {
    QStringList found;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || w->width() <= 0 || w->height() <= 0) continue;
        const std::optional<Placed> p = placed(w);
        if (!p) continue;
        const auto [inkTop, inkBottom] = inkSpan(*p);
        const auto [top, bottom] = uncutRows(w);
        if (top >= bottom) continue; // wholly hidden by a parent: nothing of it is read
        const qreal clipTop = p->clip ? std::max(qreal(top), p->clip->first) : top;
        const qreal clipBottom = p->clip ? std::min(qreal(bottom), p->clip->second) : bottom;
        if (inkTop < clipTop - 0.5 || inkBottom > clipBottom + 0.5)
            found << QStringLiteral("%1 \"%2\" paints its letters over rows %3 to %4, has %5 to %6")
                         .arg(describe(w), p->lines.join(QLatin1Char(' ')))
                         .arg(inkTop, 0, 'f', 1)
                         .arg(inkBottom, 0, 'f', 1)
                         .arg(clipTop, 0, 'f', 1)
                         .arg(clipBottom, 0, 'f', 1);
    }
    return found;
}

// Rows of `image` with a pixel at least a quarter as far from `background`
// as the farthest one: the rows its letters light.
inline int inkRows(const QImage& image, QRgb background) {
    const auto distance = [background](QRgb c) {
        return std::abs(qRed(c) - qRed(background)) + std::abs(qGreen(c) - qGreen(background)) +
               std::abs(qBlue(c) - qBlue(background)) + std::abs(qAlpha(c) - qAlpha(background));
    };
    std::vector<int> rowMax(size_t(image.height()), 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            rowMax[size_t(y)] = std::max(rowMax[size_t(y)], distance(image.pixel(x, y)));
    const int most = rowMax.empty() ? 0 : *std::max_element(rowMax.begin(), rowMax.end());
    if (most == 0) return 0;
    const auto lit = [&](int d) { return d * 4 >= most; };
    const auto first = std::find_if(rowMax.begin(), rowMax.end(), lit);
    const auto last = std::find_if(rowMax.rbegin(), rowMax.rend(), lit);
    return int(rowMax.rend() - last) - int(first - rowMax.begin());
}

// The most common colour of `image`: the background a text is drawn on.
inline QRgb commonest(const QImage& image) {
    QHash<QRgb, int> count;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++count[image.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) best = it.key(), most = it.value();
    return best;
}

// For a one-line text of `w`: how many pixel rows its letters light in a grab
// of `w`, and in the same text drawn alone in its font (at `w`'s pixel ratio).
inline std::optional<std::pair<int, int>> inkHeights(QWidget* w) {
    const std::optional<Placed> p = placed(w);
    if (!p || p->lines.size() != 1) return std::nullopt;
    const QImage grabbed = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const qreal ratio = grabbed.devicePixelRatio();
    const QFontMetricsF metrics(p->font);
    const QSizeF logical(metrics.horizontalAdvance(p->lines.constFirst()) + 8, metrics.height() * 3);
    QImage alone((logical * ratio).toSize(), QImage::Format_ARGB32);
    alone.setDevicePixelRatio(ratio);
    alone.fill(Qt::transparent);
    QPainter painter(&alone);
    painter.setFont(p->font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(4, metrics.height() + metrics.ascent()), p->lines.constFirst());
    painter.end();
    return std::pair{inkRows(grabbed, commonest(grabbed)), inkRows(alone, qRgba(0, 0, 0, 0))};
}

} // namespace tolvane::glyphcheck
