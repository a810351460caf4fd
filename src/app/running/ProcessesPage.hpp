// The processes page: the latest process sample as a searchable, sortable
// table with multi-selection, a footer that says what of the selection can be
// quit, and a context menu. Quitting only hands candidates to the Monitor's
// quit confirmation; rows the guard protects or that are no longer the
// sampled process never reach it.
#pragma once

#include "processes/ProcessSnapshot.hpp"

#include <QPointer>
#include <QWidget>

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
    explicit ProcessesPage(Monitor& monitor, QWidget* parent = nullptr);
    ~ProcessesPage() override;

    // The ids of the selected rows, kept across samples and searches.
    const std::set<std::string>& selection() const { return selection_; }
    void setSelection(std::set<std::string> ids);
    ProcessTableModel& model() { return *model_; }
    QTableView* table() const { return table_; }
    // The search field, once the page sits in a main window's tool bar.
    QLineEdit* searchField() const { return search_; }

    // The snapshot rows whose id is in `ids`, in snapshot order.
    std::vector<ProcessRow> chosen(const std::set<std::string>& ids) const;
    static bool canStop(const ProcessRow& row);
    // The context menu over `ids` (the clicked row, or the selection), not yet shown.
    QMenu* menuFor(std::set<std::string> ids);
    // Hands the stoppable rows among `ids` to the quit confirmation.
    void requestQuit(const std::set<std::string>& ids);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void reload();
    void restoreSelection();
    void updateFooter();
    void fillMenu(QMenu* menu, const std::set<std::string>& ids);
    void openMenu(const QPoint& at);

    Monitor& monitor_;
    ProcessTableModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* lock_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* skipped_ = nullptr;
    QPushButton* quit_ = nullptr;
    QPointer<QToolBar> toolBar_;
    QLineEdit* search_ = nullptr;
    QPointer<QMenu> menu_;
    std::set<std::string> menuIDs_;
    std::set<std::string> selection_;
    bool restoring_ = false;
};

} // namespace tolvane
