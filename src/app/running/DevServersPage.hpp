// The development-servers page: what local servers run, on which ports, in
// which project, who started them and whether that is gone. Ports open in
// the browser, folders in the file manager; every stop only fills the
// Monitor's pending confirmation.
#pragma once

#include "processes/DevServer.hpp"
#include "running/DevServersModel.hpp"

#include <QWidget>

#include <set>
#include <string>

class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace tolvane {

class Monitor;
class TableColumns;
class WrappingHeader;

class DevServersPage final : public QWidget {
    Q_OBJECT
  public:
    explicit DevServersPage(Monitor& monitor, QWidget* parent = nullptr);

    // Opens http://localhost:<port> in the default browser.
    static void openInBrowser(uint16_t port);
    // The row context menu over the servers whose ids are in `ids`, not yet shown.
    QMenu* menuFor(const std::set<std::string>& ids);
    QTableWidget* table() const { return table_; }

  protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The page's parts, built once.
    QWidget* emptyState();
    QTableWidget* serverTable();
    QHBoxLayout* footer();
    // The column widths: the headers' labels wrap only when the row is short
    // of room, i.e. when whole labels leave a kind on two lines, the row
    // wider than the table, or a text cut in a column no wider than its label.
    void fitColumns();
    bool shortOfRoom() const;

    void reload();
    // The texts and colours around the table, for the reading and the appearance.
    void updateTexts();
    void fillBoxes(const DevServersModel::Totals& totals);
    // A row's cells.
    QWidget* projectCell(const DevServer& server);
    QWidget* portsCell(const DevServer& server);
    QWidget* stopCell(const DevServer& server);

    Monitor& monitor_;
    QHBoxLayout* boxes_ = nullptr;
    QStackedWidget* list_ = nullptr;
    QTableWidget* table_ = nullptr;
    WrappingHeader* header_ = nullptr;
    TableColumns* columns_ = nullptr;
    QPushButton* stopOrphans_ = nullptr;
    QLabel* revealError_ = nullptr; // shown when a folder could not be revealed
    bool reloadPending_ = false;
};

} // namespace tolvane
