// The title and body of a recorded incident, as keys and values for the inbox
// and in the display language for the pages.
#pragma once

#include "measurements/BlackBox.hpp"
#include "services/NoticeText.hpp"

#include <QString>

namespace tolvane::IncidentTexts {
NoticeText titleText(const Incident& incident);
// The start time as local "HH:mm"; the suspect in the display language.
NoticeText describeText(const Incident& incident);
inline QString title(const Incident& incident) { return titleText(incident).shown(); }
inline QString describe(const Incident& incident) { return describeText(incident).shown(); }
} // namespace tolvane::IncidentTexts
