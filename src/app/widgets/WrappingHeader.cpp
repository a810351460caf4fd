// The label is drawn by the style with word wrapping allowed and no
// ellipsis; the sizes are the style's own, the label's one-line width
// swapped for its two-line width while wrapping.
#include "widgets/WrappingHeader.hpp"

#include <QFontMetricsF>
#include <QtMath>

#include <algorithm>

namespace tolvane {

namespace {

int advance(const QFontMetrics& metrics, const QString& text) {
    // Rounded up: the text is laid out in fractions of a pixel.
    return qCeil(QFontMetricsF(metrics).horizontalAdvance(text));
}

} // namespace

WrappingHeader::WrappingHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setTextElideMode(Qt::ElideNone);
    setDefaultAlignment(Qt::Alignment(int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextWordWrap));
    // A section resized to or from two lines changes the header's height.
    connect(this, &QHeaderView::sectionResized, this, [this] { updateGeometry(); });
}

void WrappingHeader::setWrapping(bool wrapping) {
    if (wrapping == wrapping_) return;
    wrapping_ = wrapping;
    updateGeometry();
}

int WrappingHeader::twoLineWidth(const QFontMetrics& metrics, const QString& text) {
    int least = advance(metrics, text);
    for (qsizetype space = text.indexOf(' '); space >= 0; space = text.indexOf(' ', space + 1))
        least = std::min(least, std::max(advance(metrics, text.left(space)), advance(metrics, text.mid(space + 1))));
    return least;
}

QString WrappingHeader::label(int logicalIndex) const {
    return model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
}

bool WrappingHeader::wraps(int logicalIndex) const {
    if (isSectionHidden(logicalIndex) || !label(logicalIndex).contains(' ')) return false;
    return sectionSize(logicalIndex) < QHeaderView::sectionSizeFromContents(logicalIndex).width();
}

QSize WrappingHeader::sectionSizeFromContents(int logicalIndex) const {
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    const QString text = label(logicalIndex);
    if (wrapping_ && text.contains(' '))
        size.rwidth() -= advance(fontMetrics(), text) - twoLineWidth(fontMetrics(), text);
    return size;
}

QSize WrappingHeader::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    for (int i = 0; i < count(); ++i)
        if (wraps(i)) {
            size.rheight() += fontMetrics().lineSpacing();
            break;
        }
    return size;
}

} // namespace tolvane
