// One entry of the command palette: what it shows and what it does.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace tolvane {

struct PaletteCommand {
    QString id; // unique in the list
    QString title;
    QString subtitle;
    std::string symbol;
    std::optional<QString> keys; // shortcut hint, shown at the right
    std::function<void()> run;
};

} // namespace tolvane
