// The header's label is drawn by the style, with word wrapping allowed and
// no ellipsis, and its section sized by the style: for the whole label, or
// while wrapping for the longer of its two lines. The items are broken before
// the style draws them, so that it cuts only what two lines cannot hold.
#include "widgets/TwoLines.hpp"

#include <QApplication>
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

// An item text's inset from its cell's sides, as the style draws it.
int textMargin(const QWidget* widget) {
    const QStyle* style = widget ? widget->style() : QApplication::style();
    return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
}

} // namespace

int twoLineWidth(const QFontMetrics& metrics, const QString& text) {
    return advance(metrics, longerLine(metrics, text));
}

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

TwoLineLabel::TwoLineLabel(const QString& text, Theme::TextStyle style, const char* colourName, QWidget* parent)
    : TintedLabel(text, style, colourName, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setContentsMargins(textMargin(this), 0, textMargin(this), 0);
}

QSize TwoLineLabel::sizeHint() const {
    return {advance(fontMetrics(), text()) + 2 * textMargin(this), fontMetrics().height()};
}

QSize TwoLineLabel::minimumSizeHint() const {
    return {twoLineWidth(fontMetrics(), text()) + 2 * textMargin(this), fontMetrics().height()};
}

void TwoLineItems::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (!option->rect.isValid()) return; // asked for its size: one line
    const QFontMetricsF metrics(option->font);
    const qreal room = option->rect.width() - 2 * textMargin(option->widget);
    const QStringList words = option->text.split(' ');
    if (metrics.horizontalAdvance(option->text) <= room || metrics.horizontalAdvance(words.front()) > room) return;
    QString first = words.front();
    qsizetype next = 1;
    while (next < words.size() && metrics.horizontalAdvance(first + ' ' + words[next]) <= room)
        first += ' ' + words[next++];
    option->text = first + QChar::LineSeparator + words.mid(next).join(' ');
}

} // namespace tolvane
