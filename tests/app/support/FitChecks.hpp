// The fit checks of the app's windows: what of a page, sheet or dialog does
// not fit the room it has (a button narrower than its text, a one-line label
// cut without an ellipsis or elided without its whole text as a tooltip, a
// wrapped label shorter than its lines or ending one between a figure and its
// unit, anything wider than its page, a button under a scroll bar, two texts
// over each other, a sheet's button out of view, anything outside the
// visible part of its page where no scrolling reaches, letters cut off above
// or below), and the two window sizes they are checked at.
#pragma once

#include "support/GlyphCheck.hpp"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QTextLayout>
#include <QWidget>

namespace tolvane::fittest {

struct Size {
    int width;
    int height;
};
inline constexpr Size sizes[] = {{720, 480}, {980, 680}};

inline QString describe(const QWidget* w) {
    QString name = w->objectName();
    for (const QWidget* p = w->parentWidget(); name.isEmpty() && p; p = p->parentWidget())
        if (!p->objectName().isEmpty()) name = QStringLiteral("in ") + p->objectName();
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(w->metaObject()->className()), name);
}

inline QString plain(QString text) { return text.remove(QLatin1Char('&')); }

inline bool isRich(const QLabel* label) {
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// The part of `w` that its ancestors up to `root` leave visible, in `root`'s
// coordinates, and how it was cut: by a scroll area's viewport only
// vertically, where the user can scroll to the rest, is fine.
struct Visible {
    QRect rect;
    bool cutOutsideScrolling = false;
    bool cutAcrossScrolling = false;
};

inline Visible visiblePart(const QWidget* w, const QWidget* root) {
    Visible v;
    QRect r = w->rect();
    for (const QWidget* p = w; p && p != root; p = p->parentWidget()) {
        const QWidget* parent = p->parentWidget();
        if (!parent) break;
        const QRect inParent = r.translated(p->pos()); // r is in p's coordinates
        const QRect kept = inParent.intersected(parent->rect());
        if (kept != inParent) {
            const auto* area =
                parent->parentWidget() ? qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
            const bool viewport = area && area->viewport() == parent;
            const QRect room = parent->rect();
            const bool horizontal = inParent.left() < room.left() || inParent.right() > room.right();
            const bool vertical = inParent.top() < room.top() || inParent.bottom() > room.bottom();
            const bool canScrollDown = viewport && area->verticalScrollBar()->maximum() > 0;
            if (!viewport) v.cutOutsideScrolling = true;
            else if (horizontal || (vertical && !canScrollDown)) v.cutAcrossScrolling = true;
        }
        r = kept; // in the parent's coordinates, for the next step up
        if (r.isEmpty()) break;
    }
    v.rect = r;
    return v;
}

// Progress messages whose own wording ends in an ellipsis: shown whole, not cut.
inline bool wholeMessage(const QString& text) {
    for (const char* key : {"Đang đọc…", "Đang quét…"})
        if (text == QCoreApplication::translate("Tolvane", key)) return true;
    return false;
}

inline QRect inWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

inline bool within(const QWidget* w, const QWidget* ancestor) {
    for (; w; w = w->parentWidget())
        if (w == ancestor) return true;
    return false;
}

// Whether a wrapped label ends a line between a figure and its unit ("4.4" /
// "GB"), laid out as the label lays out its text.
inline bool splitsSize(const QLabel* label) {
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const int width = label->contentsRect().width() - 2 * label->margin();
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << label->text().mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString before = lines[i - 1].trimmed();
        const QString after = lines[i];
        if (!before.isEmpty() && before.back().isDigit())
            for (const char* unit : {"KB", "MB", "GB", "TB"})
                if (after.startsWith(QLatin1String(unit))) return true;
    }
    return false;
}

// What does not fit of a button shown with `visible` of it in view, beside
// the vertical scroll bars `bars`; a sheet's must be in view whole. A button
// with a text in view goes to `leaves`, for the overlap check.
inline void buttonFaults(QAbstractButton* button, const Visible& visible, const QList<QRect>& bars, bool sheet,
                         QStringList& found, QList<QWidget*>& leaves) {
    QWidget* w = button;
    if (!visible.rect.isEmpty()) {
        // Cut at the viewport or not, a button reaching under a scroll bar is partly hidden by it.
        const QRect full = inWindow(w);
        const QRect reach(full.left(), visible.rect.top(), full.width(), visible.rect.height());
        for (const QRect& bar : bars)
            if (reach.intersects(bar) && !bar.contains(full))
                found << QStringLiteral("%1 \"%2\" lies under a scroll bar").arg(describe(w), plain(button->text()));
    }
    if (sheet && qobject_cast<QPushButton*>(w) && visible.rect != inWindow(w))
        found << QStringLiteral("%1 \"%2\" of the sheet is not wholly in view without scrolling")
                     .arg(describe(w), plain(button->text()));
    if (!button->text().isEmpty() && !visible.rect.isEmpty()) leaves << w;
    if (!button->text().isEmpty() && button->width() + 1 < button->sizeHint().width())
        found << QStringLiteral("%1 \"%2\" is %3 px wide, its text needs %4")
                     .arg(describe(w), plain(button->text()))
                     .arg(button->width())
                     .arg(button->sizeHint().width());
}

// What does not fit of a label shown with `visible` of it in view. A label
// with a text in view goes to `leaves`, for the overlap check.
inline void labelFaults(QLabel* label, const Visible& visible, QStringList& found, QList<QWidget*>& leaves) {
    QWidget* w = label;
    if (label->text().isEmpty() || !label->pixmap().isNull()) return;
    if (!visible.rect.isEmpty()) leaves << w;
    if (isRich(label)) return;
    const QRect labelRoom = label->contentsRect();
    const QFontMetrics metrics(label->font());
    if (label->wordWrap()) {
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height() + 1)
            found << QStringLiteral("%1 \"%2\" wraps to %3 px but has %4")
                         .arg(describe(w), label->text())
                         .arg(needed)
                         .arg(label->height());
        else if (splitsSize(label))
            found << QStringLiteral("%1 \"%2\" ends a line between a figure and its unit")
                         .arg(describe(w), label->text());
        return;
    }
    const int needed = metrics.horizontalAdvance(label->text().split(QLatin1Char('\n')).constFirst());
    if (needed > labelRoom.width() + 1)
        found << QStringLiteral("%1 \"%2\" needs %3 px, has %4")
                     .arg(describe(w), label->text())
                     .arg(needed)
                     .arg(labelRoom.width());
    else if (label->text().endsWith(QChar(0x2026)) && label->toolTip().isEmpty() && !wholeMessage(label->text()))
        found << QStringLiteral("%1 \"%2\" is elided without its whole text as a tooltip")
                     .arg(describe(w), label->text());
}

// Two texts over each other: one of them is unreadable. A text inside a
// button is the button's own.
inline QStringList overlaps(const QList<QWidget*>& leaves) {
    QStringList found;
    const auto text = [](const QWidget* w) {
        if (auto* b = qobject_cast<const QAbstractButton*>(w)) return plain(b->text());
        return static_cast<const QLabel*>(w)->text();
    };
    for (qsizetype i = 0; i < leaves.size(); ++i)
        for (qsizetype j = i + 1; j < leaves.size(); ++j) {
            const QWidget* a = leaves[i];
            const QWidget* b = leaves[j];
            if (within(a, b) || within(b, a)) continue;
            const QRect both = visiblePart(a, a->window()).rect.intersected(visiblePart(b, b->window()).rect);
            if (both.width() > 1 && both.height() > 1)
                found << QStringLiteral("%1 \"%2\" overlaps %3 \"%4\" (%5×%6)")
                             .arg(describe(a), text(a), describe(b), text(b))
                             .arg(both.width())
                             .arg(both.height());
        }
    return found;
}

// What does not fit under `root`; a sheet's buttons must be in view as well.
inline QStringList faults(QWidget* root, bool sheet) {
    QStringList found;
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    // The part of the window the page has: nothing of it may reach past that
    // sideways, as nothing scrolls a page sideways.
    const QRect room = visiblePart(root, root->window()).rect;
    const auto past = [&room](const QWidget* w) {
        const QRect r = inWindow(w);
        return r.right() > room.right() + 1 || r.left() < room.left() - 1;
    };
    if (past(root))
        found << QStringLiteral("%1 reaches past its page's width (%2 px wide, has %3)")
                     .arg(describe(root))
                     .arg(root->width())
                     .arg(room.width());
    QList<QRect> bars; // the vertical scroll bars shown, in the window's coordinates
    for (QWidget* w : all)
        if (auto* bar = qobject_cast<QScrollBar*>(w);
            bar && bar->orientation() == Qt::Vertical && bar->isVisibleTo(root) && bar->width() > 0)
            bars << visiblePart(bar, bar->window()).rect;
    QList<QWidget*> leaves; // the labels and buttons shown, for the overlap check
    for (QWidget* w : all) {
        if (!w->isVisibleTo(root) || w->width() <= 0 || w->height() <= 0) continue;
        if (qobject_cast<QScrollBar*>(w) || w->window() != root->window()) continue; // a tooltip is a window of its own
        // The outermost widget past the page's width names the fault, not each of its children.
        if (past(w) && !past(w->parentWidget()))
            found << QStringLiteral("%1 reaches past its page's width (right edge at %2, the page's at %3)")
                         .arg(describe(w))
                         .arg(inWindow(w).right())
                         .arg(room.right());
        const bool leaf = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w);
        if (!leaf) continue;
        const Visible visible = visiblePart(w, w->window());
        if (visible.cutOutsideScrolling || visible.cutAcrossScrolling)
            found << QStringLiteral("%1 lies partly outside its page where no scrolling reaches (%2×%3 at %4,%5)")
                         .arg(describe(w))
                         .arg(w->width())
                         .arg(w->height())
                         .arg(w->mapTo(root, QPoint(0, 0)).x())
                         .arg(w->mapTo(root, QPoint(0, 0)).y());
        if (auto* button = qobject_cast<QAbstractButton*>(w)) buttonFaults(button, visible, bars, sheet, found, leaves);
        else labelFaults(static_cast<QLabel*>(w), visible, found, leaves);
    }
    found << overlaps(leaves);
    found << glyphcheck::cutLetters(root); // letters cut off above or below their rows
    return found;
}

// Lets the layouts that wait in the event queue run until they settle.
inline void layOut() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

} // namespace tolvane::fittest
