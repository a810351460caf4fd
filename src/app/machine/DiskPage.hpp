// The disk page: how full the system disk is and how much each folder of the
// disk catalog takes, in three groups, with a scan row. It only measures and
// reveals; it deletes nothing.
#pragma once

#include "inventory/DiskScanner.hpp"
#include "widgets/PageContainer.hpp"

#include <vector>

namespace tolvane {

class Monitor;

class DiskPage final : public PageContainer {
    Q_OBJECT
  public:
    explicit DiskPage(Monitor& monitor, QWidget* parent = nullptr);

    // The items of one kind, largest first, an absent size counting 0, ties in catalog order.
    static std::vector<DiskItem> group(const std::vector<DiskItem>& items, DiskItem::Kind kind);
    // The scan row's status text.
    static QString status(bool scanning, std::optional<double> lastScan);

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void scheduleReload();
    void reload();
    QWidget* diskCard();
    QWidget* scanRow();
    QWidget* groupSection(DiskItem::Kind kind, const QString& title, const QString& note);
    QWidget* itemRow(const DiskItem& item, QWidget* parent);

    Monitor& monitor_;
    bool asked_ = false;
    bool reloadPending_ = false;
    bool revealFailed_ = false; // the last reveal found nothing to show the folder
};

} // namespace tolvane
