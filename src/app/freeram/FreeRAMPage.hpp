// The page where the user decides what to close: the header with the memory
// of the ticked (or closable) candidates and "Giải phóng", the before/after
// bar, the slow-machine strip, the Claude Code sessions strip, the suggested,
// other and kept tables and the bottom bar. Its only effects are its own
// selection, Monitor::keep, the page switch and the pending confirmation.
#pragma once

#include "monitor/Monitor.hpp"
#include "freeram/FreeRAMModel.hpp"
#include "widgets/Layouts.hpp"
#include "widgets/PageContainer.hpp"

namespace tolvane {

class FreeRAMPage : public PageContainer {
    Q_OBJECT
  public:
    explicit FreeRAMPage(Monitor& monitor, QWidget* parent = nullptr);

    const FreeRAMModel::Ids& selection() const { return selection_.ids; }
    // The header's and the bottom bar's action.
    void confirm();
    // Whether a process reading has come in, so that an empty list means empty.
    static bool read(const Monitor& monitor);

  protected:
    void showEvent(QShowEvent* event) override;
    // Colours resolved while building follow a new appearance.
    void changeEvent(QEvent* event) override;

  private:
    void scheduleRebuild();
    void rebuild();
    // The selection after a change of the candidates, the kept set or the quits' states.
    void follow();
    void toggle(const std::string& id, bool on);
    QWidget* header(const FreeRAMModel::Lists& lists);
    QWidget* sessionsStrip();
    QWidget* table(const std::vector<QuitCandidate>& items);
    QWidget* keptCard(const std::vector<QuitCandidate>& items);
    QWidget* bottomBar();

    Monitor& monitor_;
    FreeRAMModel::Selection selection_;
    QWidget* content_ = nullptr;
    RebuildLater rebuildLater_{this, [this] { rebuild(); }};
};

} // namespace tolvane
