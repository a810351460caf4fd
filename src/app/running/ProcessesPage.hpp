// The processes page: the latest process sample as a searchable, sortable
// table with multi-selection, a footer that names what of the selection will
// be quit, and a context menu. The selection is a set of process identities
// (pid and start time), never of rows: a new reading re-sorts the table but
// never changes what is selected, and while the pointer is over the page
// (and a moment after it leaves) the rows hold their order so that a click
// lands on the row the user aimed at. A pointer that arrives from elsewhere
// may still meet rows that a reading has just moved: a press on a row whose
// process changed under it a moment ago selects nothing. Clicks select as in any list: a plain
// click selects its row alone, rows the search hides included; Ctrl and Shift
// add to it; a right-click never changes it, its menu concerns the clicked
// row unless that row is selected. A process leaves the selection when it
// ends: at the next reading, or as soon as the quit that ended it reports.
// A quit asked for a process that has already ended says so in the footer.
// Quitting only hands candidates to the Monitor's quit confirmation; rows the
// guard protects or that are no longer the sampled process never reach it.
#pragma once

#include "processes/ProcessSnapshot.hpp"
#include "widgets/PointerHold.hpp"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QToolBar;

namespace tolvane {

class Monitor;
class ProcessTableModel;

class ProcessesPage final : public QWidget {
    Q_OBJECT
  public:
    // How long the row order stays held after the pointer leaves the page.
    static constexpr int holdAfterLeave = PointerHold::afterLeave;
    // How long a press on a row whose process just changed selects nothing.
    static constexpr int changedLately = 500; // ms

    explicit ProcessesPage(Monitor& monitor, QWidget* parent = nullptr);
    ~ProcessesPage() override;

    // The ids of the selected rows, kept across samples and searches.
    const std::set<std::string>& selection() const { return selection_; }
    void setSelection(std::set<std::string> ids);
    ProcessTableModel& model() { return *model_; }
    QTableView* table() const { return table_; }
    // The search field in the page's tool bar.
    QLineEdit* searchField() const { return search_; }

    // The snapshot rows whose id is in `ids`, in snapshot order.
    std::vector<ProcessRow> chosen(const std::set<std::string>& ids) const;
    static bool canStop(const ProcessRow& row);
    // Whether the sampled process is no longer running.
    static bool hasEnded(const ProcessRow& row);
    // The context menu over `ids` (the clicked row, or the selection), not yet shown.
    QMenu* menuFor(std::set<std::string> ids);
    // Hands the stoppable rows among `ids` to the quit confirmation.
    void requestQuit(const std::set<std::string>& ids);

    // "sleep (PID 4321)": how the footer and its tooltip name a process.
    static QString label(const ProcessRow& row);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The page's parts, top to bottom, and what ties them together.
    QToolBar* searchBar();
    QTableView* processTable();
    QWidget* footer();
    void holdUnderPointer();
    // The processes on the rows in view, by their band of the viewport.
    struct Band {
        int top = 0, bottom = 0;
        std::string id;
    };
    std::vector<Band> inView() const;
    // Notes the bands whose process differs from `before`'s.
    void noteChanged(const std::vector<Band>& before);
    // Whether a press at `at` (viewport) meets a row that changed a moment ago.
    bool changedUnder(QPoint at);
    bool swallowPress(QEvent* event);
    void connectSignals();

    void reload();
    void hold(bool held);
    void restoreSelection();
    void updateNote();
    void updateFooter();
    // The hidden rows leave the selection when a click or a key starts it anew.
    void dropHidden();
    // The rows whose quit has reported them ended leave the selection.
    void dropQuit();
    void fillMenu(QMenu* menu, const std::set<std::string>& ids);
    void openMenu(const QPoint& at);
    // The selection a menu over an unselected row set aside comes back.
    void giveBackSelection();

    Monitor& monitor_;
    ProcessTableModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* note_ = nullptr; // over an empty table: reading, or nothing found
    QLabel* lock_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* skipped_ = nullptr;
    QPushButton* quit_ = nullptr;
    PointerHold* pointerHold_ = nullptr;
    QPointer<QToolBar> toolBar_;
    QLineEdit* search_ = nullptr;
    QPointer<QMenu> menu_;
    std::set<std::string> menuIDs_;
    // The selection to go back to when a menu over an unselected row closes.
    std::optional<std::set<std::string>> beforeMenu_;
    std::set<std::string> selection_;
    // The quit candidates this page handed over, and the row each came from.
    struct Handed {
        std::string row;
        bool quitting = false; // its quit has started
    };
    std::map<std::string, Handed> handed_;
    bool restoring_ = false;
    // Bands of the viewport whose process changed, and when (ms of clock_).
    struct Changed {
        int top = 0, bottom = 0;
        qint64 at = 0;
    };
    std::vector<Changed> changed_;
    QElapsedTimer clock_;
    bool swallowing_ = false; // a press was refused: its release and menu go too
};

} // namespace tolvane
