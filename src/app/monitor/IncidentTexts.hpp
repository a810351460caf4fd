// The localized title and body of a recorded incident.
#pragma once

#include "measurements/BlackBox.hpp"

#include <QString>

namespace tolvane::IncidentTexts {
QString title(const Incident& incident);
// The start time as local "HH:mm".
QString describe(const Incident& incident);
} // namespace tolvane::IncidentTexts
