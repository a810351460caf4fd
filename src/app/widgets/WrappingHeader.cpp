// The style draws the label, with word wrapping allowed and no ellipsis, and
// sizes its section: for the whole label, or while wrapping for the longer of
// its two lines.
#include "widgets/WrappingHeader.hpp"

#include <QFontMetricsF>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QtMath>

namespace tolvane {

namespace {

int advance(const QFontMetrics& metrics, const QString& text) {
    // Rounded up: the text is laid out in fractions of a pixel.
    return qCeil(QFontMetricsF(metrics).horizontalAdvance(text));
}

// The longer line of `text` broken at the space that leaves it shortest.
QString longerLine(const QFontMetrics& metrics, const QString& text) {
    QString longer = text;
    for (qsizetype space = text.indexOf(' '); space >= 0; space = text.indexOf(' ', space + 1)) {
        const QString first = text.left(space), second = text.mid(space + 1);
        const QString line = advance(metrics, first) >= advance(metrics, second) ? first : second;
        if (advance(metrics, line) < advance(metrics, longer)) longer = line;
    }
    return longer;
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
    return advance(metrics, longerLine(metrics, text));
}

QString WrappingHeader::label(int logicalIndex) const {
    return model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
}

bool WrappingHeader::wraps(int logicalIndex) const {
    const QString text = label(logicalIndex);
    if (isSectionHidden(logicalIndex) || !text.contains(' ')) return false;
    // Where the style draws the label, broken as it breaks it.
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    const QRect room(0, 0, sectionSize(logicalIndex) - 2 * margin, 4 * fontMetrics().height());
    return fontMetrics().boundingRect(room, Qt::TextWordWrap, text).height() > fontMetrics().height();
}

QSize WrappingHeader::sectionSizeFromContents(int logicalIndex) const {
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    const QString text = label(logicalIndex);
    if (!wrapping_ || !text.contains(' ')) return size;
    // The style's size for the longer of the two lines; a pixel more, as the
    // style measures in whole pixels.
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.section = logicalIndex;
    option.text = longerLine(fontMetrics(), text);
    option.fontMetrics = fontMetrics();
    size.setWidth(style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this).width() + 1);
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
