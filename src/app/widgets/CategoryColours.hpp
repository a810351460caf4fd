// The colour each work category is drawn in, wherever it appears (bars,
// legends, icon tiles, candidate rows).
#pragma once

#include "processes/WorkCategory.hpp"
#include "widgets/Theme.hpp"

#include <QColor>

namespace tolvane::CategoryColours {

QColor colour(WorkCategory category, Theme::Appearance appearance);
// For the appearance being drawn.
QColor colour(WorkCategory category);

} // namespace tolvane::CategoryColours
