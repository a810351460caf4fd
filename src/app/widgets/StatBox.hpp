// A labelled value box: caption, the value in its colour, an optional second
// caption, on a faint rounded background.
#pragma once

#include "widgets/Panels.hpp"

#include <QColor>

namespace tolvane {

class TintedLabel;

class StatBox : public RoundPanel {
    Q_OBJECT
  public:
    // `label` and `subtitle` are shown as given (already localized); `value`
    // verbatim in `colour`. An empty subtitle leaves its line out.
    StatBox(const QString& label, const QString& value, const QColor& colour, const QString& subtitle = {},
            QWidget* parent = nullptr);
};

} // namespace tolvane
