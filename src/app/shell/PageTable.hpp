// What the main window shows, from one constant table: a new widget for every
// sidebar page, and the views it hosts over them (the command palette, the
// welcome sheet, the quit confirmation and the result card).
#pragma once

#include "services/AppLanguage.hpp"
#include "services/Page.hpp"

#include "processes/QuitCandidate.hpp"

#include <QWidget>

#include <functional>
#include <vector>

namespace tolvane {

class Monitor;
struct FreedSummary;

namespace PageTable {

// A new widget for the page, objectName = the page's raw value, owned by the
// caller. `relaunch` goes to the settings page (see GeneralTab).
QWidget* make(Page page, Monitor& monitor, const AppLanguage::Relauncher& relaunch = {});

QWidget* palette(Monitor& monitor);
QWidget* welcome(Monitor& monitor);
QWidget* quitConfirmation(Monitor& monitor, const std::vector<QuitCandidate>& items);
// `close` clears only this card's summary; `openLog` shows the log page and clears it.
QWidget* resultCard(Monitor& monitor, const FreedSummary& summary, std::function<void()> close,
                    std::function<void()> openLog);

} // namespace PageTable

} // namespace tolvane
