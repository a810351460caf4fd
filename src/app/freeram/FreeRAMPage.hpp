// The page where the user decides what to close: the header with the memory
// of the ticked (or closable) candidates and "Giải phóng", the before/after
// bar, the slow-machine strip, the Claude Code sessions strip, the suggested,
// other and kept tables and the bottom bar. Its only effects are its own
// selection, Monitor::keep, the page switch and the pending confirmation.
// While the pointer is over the lists (and a moment after it leaves) their
// rows keep their places, so that a click ticks the row the user aimed at (a
// row kept or unkept meanwhile stays too, marked, and takes no second click);
// a tick redraws its row, the header and the bottom bar only, and a rebuild
// keeps the scroll position and the row under the pointer where they were.
// Held rows keep their heights, so that a row greyed in place moves none
// below it; a scroll under a resting pointer gives the hover to the row it
// brings there at once.
#pragma once

#include "monitor/Monitor.hpp"
#include "freeram/FreeRAMModel.hpp"
#include "widgets/Layouts.hpp"
#include "widgets/PageContainer.hpp"
#include "widgets/PointerHold.hpp"

#include <QVariant>

#include <map>
#include <optional>
#include <string>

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
    bool held() const { return hold_->held(); }

  protected:
    void showEvent(QShowEvent* event) override;
    // Colours resolved while building follow a new appearance.
    void changeEvent(QEvent* event) override;

  private:
    // A row's place in the window, to be kept across a change of the page.
    struct Anchor {
        int value = 0; // the scroll bar's
        std::string id;
        int y = 0; // the row's top in the viewport
    };
    // The row `id`, or else the one under the pointer, where it is now.
    Anchor anchor(const std::string& id = {}) const;
    // Scrolls so that the anchor's row is back where it was, or else to the
    // value it had, once the page has taken its new size.
    void restore(const Anchor& anchor);
    // The focused widget's name and row, to find its successor after a rebuild.
    struct FocusMark {
        QString name;
        QVariant row;
    };
    void scheduleRebuild();
    void rebuild();
    // Notes the rows' heights while held, and forgets them once let go.
    void noteHeights();
    // Tells the window the pointer is where it was, so that the row a scroll
    // brought under a resting pointer takes the hover and its "Giữ".
    void pointAgain();
    // Notes the focused widget of the page and holds the focus on the page itself.
    std::optional<FocusMark> holdFocus();
    // Hands the focus to the successor of the widget `holdFocus` noted.
    void returnFocus(const std::optional<FocusMark>& focus);
    // The header and the strips; the lists' titles, tables and notes.
    void fillTop(const FreeRAMModel::Lists& lists);
    void fillLists(const std::map<std::string, FreeRAMModel::Distinction>& apart);
    // A line in the lists where a table would be.
    void note(const QString& text, const char* name);
    // Why nothing is suggested: still watching, or nothing fits.
    QString suggestedEmptyText(const QString& minutes) const;
    // The header and the bottom bar after the selection changed.
    void refreshSelection(const std::string& id);
    // The selection after a change of the candidates, the kept set or the quits' states.
    void follow();
    void toggle(const std::string& id, bool on);
    QWidget* header(const FreeRAMModel::Lists& lists);
    QWidget* sessionsStrip();
    QWidget* table(const std::vector<FreeRAMModel::Row>& rows,
                   const std::map<std::string, FreeRAMModel::Distinction>& apart);
    QWidget* keptCard(const std::vector<FreeRAMModel::Row>& rows,
                      const std::map<std::string, FreeRAMModel::Distinction>& apart);
    QWidget* bottomBar();

    Monitor& monitor_;
    FreeRAMModel::Selection selection_;
    QWidget* content_ = nullptr;
    // Rebuilt inside, so that the pointer stays over them: the header and the
    // strips; the lists; the bottom bar.
    QWidget* top_ = nullptr;
    QWidget* lists_ = nullptr;
    QWidget* foot_ = nullptr;
    QWidget* header_ = nullptr;
    PointerHold* hold_ = nullptr;
    // The rows as shown last, kept in place while held.
    FreeRAMModel::Shown shown_;
    // The rows' heights while held, at the lists' width then: a held row keeps its height.
    std::map<std::string, int> heights_;
    int heightsWidth_ = 0;
    bool pointing_ = false; // a pointAgain is on its way
    RebuildLater rebuildLater_{this, [this] { rebuild(); }};
};

} // namespace tolvane
