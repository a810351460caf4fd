// The command palette's logic without widgets: the command list built from
// the Monitor's current state, the page order, the diacritic-blind filter,
// and the query/selection state with the arrow keys and Return.
#pragma once

#include "services/Page.hpp"
#include "popover/PaletteCommand.hpp"

#include <functional>
#include <vector>

namespace tolvane {

class Monitor;

class CommandPalette {
  public:
    explicit CommandPalette(Monitor& monitor) : monitor_(monitor) {}

    // The pages sorted by their Ctrl digit (0 counts as 10, none last), stable.
    static std::vector<Page> pageOrder();
    // Case- and diacritic-folded text, "đ" read as "d".
    static QString fold(const QString& text);
    // The commands whose "title subtitle" holds the folded query; all for "".
    // Those whose title names the query as whole words come first, then those
    // with a title word that starts with it, then the rest (a match inside a
    // word or in the subtitle only), each group in list order: "quit" runs
    // the quit command, not the one whose subtitle mentions quits.
    static std::vector<PaletteCommand> filter(std::vector<PaletteCommand> commands, const QString& query);
    // How the "log" command shows the action log; replaceable (tests).
    static std::function<void(const QString& path)>& revealLog();

    // Every command for the Monitor's state now, unfiltered.
    std::vector<PaletteCommand> all() const;
    // The listed commands: all() filtered by the query.
    std::vector<PaletteCommand> listed() const { return filter(all(), query_); }

    const QString& query() const { return query_; }
    void setQuery(const QString& query);
    int selected() const { return selected_; }
    void select(int index) { selected_ = index; }
    void up();
    void down(int count);
    // Runs the selected one of `commands` after closing the palette; false
    // (palette left open) when the selection is out of range.
    bool run(const std::vector<PaletteCommand>& commands);

  private:
    Monitor& monitor_;
    QString query_;
    int selected_ = 0;
};

} // namespace tolvane
