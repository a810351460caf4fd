// A card with one figure: symbol and caption, the value, a one-line note and
// the figure's history chart (shown as still collecting up to five points).
#pragma once

#include "widgets/Card.hpp"

#include <QColor>

#include <optional>
#include <string>
#include <vector>

namespace tolvane {

class MetricCard : public Card {
    Q_OBJECT
  public:
    // `label` and `subtitle` are shown as given (already localized), `value`
    // verbatim; `symbol` is a symbol name; `colour` tints the symbol and the chart.
    MetricCard(const QString& label, std::string_view symbol, const QString& value, const QString& subtitle,
               const QColor& colour, std::vector<double> data, std::optional<double> threshold = std::nullopt,
               std::optional<double> ceiling = std::nullopt, QWidget* parent = nullptr);
};

// Marks a label whose number changes; the digits are not animated here.
inline void motionCount(QWidget*) {}

} // namespace tolvane
