// What the main window hosts over its pages: the command palette, the welcome
// sheet, the quit confirmation and the result card. Each is made by one
// replaceable function; the views that ship later set theirs with one line,
// until then a plain stand-in is shown.
#pragma once

#include "monitor/Monitor.hpp"

#include <QWidget>

#include <functional>
#include <vector>

namespace tolvane::HostedViews {

using PaletteMaker = std::function<QWidget*(Monitor&)>;
using WelcomeMaker = std::function<QWidget*(Monitor&)>;
using QuitConfirmationMaker = std::function<QWidget*(Monitor&, const std::vector<QuitCandidate>&)>;
// `close` clears only this card's summary; `openLog` shows the log page and clears it.
using ResultCardMaker =
    std::function<QWidget*(Monitor&, const FreedSummary&, std::function<void()> close, std::function<void()> openLog)>;

PaletteMaker& palette();
WelcomeMaker& welcome();
QuitConfirmationMaker& quitConfirmation();
ResultCardMaker& resultCard();

} // namespace tolvane::HostedViews
