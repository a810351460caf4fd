// A padded card of 14 holding the rows 6 apart.
#include "widgets/MetricCard.hpp"
#include "services/QtText.hpp"

#include "widgets/AreaChart.hpp"
#include "widgets/Collecting.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/TintedLabel.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tolvane {

MetricCard::MetricCard(const QString& label, std::string_view symbol, const QString& value, const QString& subtitle,
                       const QColor& colour, std::vector<double> data, std::optional<double> threshold,
                       std::optional<double> ceiling, QWidget* parent)
    : Card(14, parent) {
    setObjectName(QStringLiteral("metricCard"));
    layout()->setSpacing(6);
    // Laid out at the card's height, not at its size hint's: that counts the
    // subtitle in one line, and a wrapped one would squeeze the figure.
    layout()->setAlignment({});

    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    auto* caption = new TintedLabel(label, Theme::TextStyle::callout, "secondaryText", this);
    caption->setObjectName(QStringLiteral("metricCardLabel"));
    const int glyph = QFontMetrics(caption->font()).height();
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("metricCardSymbol"));
    icon->setPixmap(Symbol::pixmap(symbol, colour, glyph, devicePixelRatioF()));
    head->addWidget(icon);
    head->addWidget(caption);
    head->addStretch();
    layout()->addLayout(head);

    auto* figure = new TintedLabel(value, Theme::TextStyle::body, "primaryText", this);
    figure->setObjectName(QStringLiteral("metricCardValue"));
    QFont f = figure->font();
    f.setPixelSize(24);
    f.setWeight(QFont::DemiBold);
    figure->setFont(f);
    motionCount(figure);
    layout()->addWidget(figure);

    auto* note = new TintedLabel(keepSizesTogether(subtitle), Theme::TextStyle::callout, "secondaryText", this);
    note->setObjectName(QStringLiteral("metricCardSubtitle"));
    // Cards share a row: a long subtitle takes a second line instead of being
    // cut, but never between a size's figure and its unit.
    note->setWordWrap(true);
    note->setMinimumWidth(0);
    layout()->addWidget(note);

    const bool young = Collecting::activeFor(data.size());
    auto* chart = new AreaChart(std::move(data), threshold, colour, 34, ceiling);
    layout()->addWidget(new Collecting(chart, young, this));
}

} // namespace tolvane
