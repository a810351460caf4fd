// Lays the advice out (icon and headline, explanation, action button), paints
// the tinted rounded frame, and reports a press of the button.
#include "health/AdviceCard.hpp"
#include "services/QtText.hpp"

#include "widgets/Panels.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/Theme.hpp"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>
#include <QVariantAnimation>
#include <QtMath>

#include <algorithm>

namespace tolvane {

namespace {

// A word-wrapped label that shows at most `maxLines` lines, the last one cut
// with an ellipsis; text() keeps the whole text.
class LineLimitedLabel final : public QLabel {
  public:
    // A limit of 0 or less means no limit: both the height and the painting then fall back to
    // QLabel.
    LineLimitedLabel(int maxLines, QWidget* parent) : QLabel(parent), maxLines_(maxLines) { setWordWrap(true); }

    int heightForWidth(int width) const override {
        const int natural = QLabel::heightForWidth(width);
        if (maxLines_ <= 0) return natural;
        const QMargins m = contentsMargins();
        // Rounded up so that the last line is not clipped: two lines of 17.2 need 34.4, so 35 plus
        // the margins. Shorter text keeps its natural height through the minimum below.
        const int limit = qCeil(maxLines_ * QFontMetricsF(font()).lineSpacing()) + m.top() + m.bottom();
        return std::min(natural, limit);
    }

    QSize minimumSizeHint() const override {
        // Wrapping text may shrink to any width; the layout asks heightForWidth.
        return {0, QLabel::minimumSizeHint().height()};
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        if (maxLines_ <= 0) return QLabel::paintEvent(event);
        const QRect area = contentsRect();
        const QFontMetricsF metrics(font());
        QTextLayout layout(text(), font());
        QTextOption option;
        // Breaks inside a word when it has to, so a long path or name does not run past the edge.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal y = 0;
        int lines = 0;
        int lastStart = 0;
        bool cut = false;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            // One line more than the limit is created just to learn whether text is left over.
            // With a limit of 2, a valid third line sets `cut` and is not placed.
            if (lines == maxLines_) {
                cut = true;
                break;
            }
            line.setLineWidth(area.width());
            line.setPosition({0, y});
            y += line.height();
            // After the loop this holds the start of the last line that is kept, where the elided
            // text begins.
            lastStart = line.textStart();
            ++lines;
        }
        layout.endLayout();

        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        // lineCount() includes the extra line made by the overflow test, so the limit is checked
        // here as well.
        for (int i = 0; i < layout.lineCount() && i < maxLines_; ++i) {
            const QTextLine line = layout.lineAt(i);
            if (!line.isValid() || line.width() <= 0) continue;
            if (cut && i == lines - 1) {
                // Takes everything from the last kept line to the end of the text, so the ellipsis
                // stands for all that is cut. simplified() turns line breaks into spaces, because
                // the result is drawn as a single line.
                const QString rest =
                    metrics.elidedText(text().mid(lastStart).simplified(), Qt::ElideRight, area.width());
                // drawText() places text by its baseline, hence the added ascent; line.draw()
                // takes the top left corner instead.
                painter.drawText(QPointF(area.left(), area.top() + line.y() + line.ascent()), rest);
            } else {
                line.draw(&painter, area.topLeft());
            }
        }
    }

  private:
    int maxLines_;
};

QFont headlineFont(bool compact) {
    if (compact) {
        QFont font = Theme::font(Theme::TextStyle::callout);
        font.setWeight(QFont::DemiBold);
        return font;
    }
    QFont font = QApplication::font();
    // A fixed pixel size: the full headline follows the application's font family but not its
    // size.
    font.setPixelSize(22);
    font.setWeight(QFont::Bold);
    return font;
}

const char* symbolOf(Level level) {
    switch (level) {
    case Level::ok: return "checkmark.circle.fill";
    case Level::warning: return "exclamationmark.circle.fill";
    case Level::critical: return "exclamationmark.triangle.fill";
    }
    // Reached only by a value outside the enum, which is shown as ok; levelColour() falls back to
    // green in the same way.
    return "checkmark.circle.fill";
}

// Writes #AARRGGBB with alpha first, the order Qt style sheets read; opaque red is #ffff0000.
QString cssColour(const QColor& colour) { return colour.name(QColor::HexArgb); }

} // namespace

AdviceCard::AdviceCard(bool compact, QWidget* parent) : AdviceCard(compact, DidAct{}, parent) {}

AdviceCard::AdviceCard(bool compact, DidAct didAct, QWidget* parent)
    : QFrame(parent), compact_(compact), didAct_(std::move(didAct)) {
    setObjectName(QStringLiteral("adviceCard"));
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Assistive tools read the card as one element holding its texts.
    setFocusPolicy(Qt::NoFocus);

    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("adviceIcon"));
    icon_->setAlignment(Qt::AlignCenter);

    headline_ = new LineLimitedLabel(0, this);
    headline_->setObjectName(QStringLiteral("adviceHeadline"));
    headline_->setFont(headlineFont(compact));
    // Plain text keeps characters such as < literal. It also agrees with the label's own painting,
    // which lays out the string without reading markup.
    headline_->setTextFormat(Qt::PlainText);
    headline_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    detail_ = new LineLimitedLabel(compact ? 2 : 0, this);
    detail_->setObjectName(QStringLiteral("adviceDetail"));
    detail_->setFont(Theme::font(compact ? Theme::TextStyle::callout : Theme::TextStyle::body));
    detail_->setTextFormat(Qt::PlainText);
    detail_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    button_ = new QPushButton(this);
    button_->setObjectName(QStringLiteral("adviceButton"));
    button_->setCursor(Qt::PointingHandCursor);
    button_->setFont(Theme::font(compact ? Theme::TextStyle::callout : Theme::TextStyle::body));
    connect(button_, &QPushButton::clicked, this, &AdviceCard::press);

    const int padding = compact ? 12 : 18;
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(compact ? 6 : 8);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(icon_, 0, Qt::AlignTop);
    row->addWidget(headline_, 1);
    stack->addLayout(row);
    stack->addWidget(detail_);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 2, 0, 0);
    buttonRow->addWidget(button_);
    buttonRow->addStretch(1);
    stack->addLayout(buttonRow);

    tintAnimation_ = new QVariantAnimation(this);
    tintAnimation_->setDuration(250);
    tintAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    // Each step writes tint_, which paintEvent() reads, so the frame fades while the icon has its
    // final colour from the start.
    connect(tintAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        tint_ = value.value<QColor>();
        update();
    });

    // Puts the card in a complete state before a caller sets any advice. It has to come last, as
    // it uses the labels, the button and the animation. tint_ is still invalid here, so nothing is
    // animated.
    setAdvice(Advice{});
}

AdviceCard::~AdviceCard() = default;

void AdviceCard::setAdvice(const Advice& advice) {
    // Read before restyle() replaces tint_. During a running fade this is the colour on screen, so
    // a new fade goes on from there without a jump.
    const QColor from = tint_;
    // Compared before advice_ is overwritten; afterwards the two levels would be equal.
    const bool levelChanged = advice.level != advice_.level;
    advice_ = advice;
    headline_->setText(keepSizesTogether(advice.headline));
    detail_->setText(keepSizesTogether(advice.detail));
    detail_->setVisible(!advice.detail.isEmpty());
    button_->setText(advice.actionTitle.value_or(QString()));
    button_->setVisible(advice.actionTitle.has_value());
    // Uses the advice's own strings, not the versions that keepSizesTogether() returned for the
    // labels.
    setAccessibleName(advice.detail.isEmpty() ? advice.headline : advice.headline + QLatin1Char('\n') + advice.detail);
    restyle();
    // A hidden card, or one without an earlier colour, takes the new tint at once. So does an
    // update at the same level, which also ends a fade still running, since restyle() stops it.
    if (levelChanged && isVisible() && from.isValid()) {
        tintAnimation_->stop();
        tintAnimation_->setStartValue(from);
        tintAnimation_->setEndValue(tint_);
        // restyle() has set tint_ to the target, which is now the end value. Putting the old
        // colour back keeps the target from being painted before the fade starts.
        tint_ = from;
        tintAnimation_->start();
    }
    updateGeometry();
}

QColor AdviceCard::levelColour(Level level) const {
    // Judges by the card's own window colour: a lightness of 40 selects the dark set, 240 the
    // light one. restyle() repeats this test for the text colours, so change both together.
    const Theme::Appearance appearance =
        palette().color(QPalette::Window).lightness() < 128 ? Theme::Appearance::dark : Theme::Appearance::light;
    switch (level) {
    case Level::ok: return Theme::colour("green", appearance);
    case Level::warning: return Theme::colour("orange", appearance);
    case Level::critical: return Theme::colour("red", appearance);
    }
    return Theme::colour("green", appearance);
}

void AdviceCard::restyle() {
    const Theme::Appearance appearance =
        palette().color(QPalette::Window).lightness() < 128 ? Theme::Appearance::dark : Theme::Appearance::light;
    const QColor colour = levelColour(advice_.level);
    // Stopped first, or the next animation step would overwrite the tint set below.
    tintAnimation_->stop();
    tint_ = colour;

    // The icon is as tall as its text style and centred on the headline's first line.
    const QFont iconFont = Theme::font(compact_ ? Theme::TextStyle::callout : Theme::TextStyle::title3);
    const int iconSize = QFontInfo(iconFont).pixelSize() + 2;
    const int firstLine = qCeil(QFontMetricsF(headline_->font()).height());
    // The box is at least as tall as the headline's first line and the pixmap is centred in it. A
    // 19-pixel icon beside a 30-pixel line gets a 19 × 30 box.
    icon_->setFixedSize(iconSize, std::max(iconSize, firstLine));
    icon_->setPixmap(Symbol::pixmap(symbolOf(advice_.level), colour, iconSize, devicePixelRatioF()));

    // Copied and changed in one role, so other palette entries survive. WindowText is the role the
    // label's own painting reads.
    QPalette primary = headline_->palette();
    primary.setColor(QPalette::WindowText, Theme::colour("primaryText", appearance));
    headline_->setPalette(primary);
    QPalette secondary = detail_->palette();
    secondary.setColor(QPalette::WindowText, Theme::colour("secondaryText", appearance));
    detail_->setPalette(secondary);

    // A prominent button: filled with the accent the application draws with.
    const QColor fill = palette().color(QPalette::Highlight);
    const QColor text = palette().color(QPalette::HighlightedText);
    // The styled button puts no gap between icon and title: the icon carries its own.
    const int symbolSize = QFontInfo(button_->font()).pixelSize();
    const int gap = compact_ ? 5 : 6;
    const qreal ratio = devicePixelRatioF();
    // Allocated in device pixels: a 14-pixel symbol with a gap of 6 at ratio 2 needs 40 × 28.
    // Setting the ratio afterwards makes it count as 20 × 14.
    QPixmap symbol(QSize(symbolSize + gap, symbolSize) * ratio);
    symbol.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, and the gap beside the symbol must stay clear.
    symbol.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the icon.
        QPainter painter(&symbol);
        painter.drawPixmap(0, 0,
                           Symbol::pixmap(advice_.action == Advice::Action::reviewSessions ? "archivebox" : "bolt.fill",
                                          text, symbolSize, ratio));
    }
    button_->setIcon(QIcon(symbol));
    button_->setIconSize({symbolSize + gap, symbolSize});
    // Each arg() fills the lowest marker still open, so the calls below must keep this order: fill
    // and text colour, radius, vertical and horizontal padding, then the hover and pressed fills.
    button_->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: none;"
                                          " border-radius: %3px; padding: %4px %5px; }"
                                          "QPushButton:hover { background-color: %6; }"
                                          "QPushButton:pressed { background-color: %7; }")
                               .arg(cssColour(fill), cssColour(text))
                               .arg(compact_ ? 6 : 8)
                               .arg(compact_ ? 4 : 8)
                               .arg(compact_ ? 10 : 16)
                               .arg(cssColour(fill.lighter(110)), cssColour(fill.darker(115))));
    update();
}

void AdviceCard::press() {
    // Copied first, because a slot connected to acted() may call setAdvice() and replace advice_;
    // the callback still gets the action that was pressed.
    const Advice::Action action = advice_.action;
    Q_EMIT acted(action);
    // The callback is optional; the shorter constructor passes an empty one.
    if (didAct_) didAct_(action);
}

void AdviceCard::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    const qreal radius = compact_ ? 12 : 16;
    QPainter painter(this);
    // The fill and outline share the current tint at 10 % and 28 % opacity, so both move together
    // during a fade.
    QColor fill = tint_;
    fill.setAlphaF(0.1f);
    QColor outline = tint_;
    outline.setAlphaF(0.28f);
    RoundPanel::paint(painter, QRectF(rect()), fill, outline, radius);
}

void AdviceCard::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    // Pixmaps, icon sizes and the style sheet are computed once from palette and fonts, so they go
    // stale unless rebuilt here. restyle() sets palettes and styles on the children alone, so it
    // does not call itself again through this event.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) restyle();
}

} // namespace tolvane
