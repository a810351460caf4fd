// The main window "chinh": a sidebar of the pages in their four groups (with
// the score header and the inbox badge) beside the page of Monitor::page,
// built afresh on every switch; the View and Tolvane menus with the Ctrl
// shortcuts; and what floats over the pages: the palette, the welcome sheet,
// the quit confirmation keyed by its request id, the force-quit dialog and
// the result card. It owns no state: all of it follows the Monitor. Closing
// it only hides it (the tray app deletes it on close and makes a new one on
// the next open).
#pragma once

#include "monitor/Monitor.hpp"
#include "services/AppLanguage.hpp"
#include "shell/ForceQuitDialog.hpp"

#include <QDialog>
#include <QMainWindow>
#include <QPointer>

#include <functional>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace tolvane {

class ResultCardLayer;
class ThemedRoot;
class VisibilityTracker;

// The candidates awaiting confirmation; the sheet is keyed by `id`.
struct QuitRequest {
    std::vector<QuitCandidate> items;
    // Their ids joined with ",".
    QString id() const;
};

class MainWindow final : public QMainWindow {
    Q_OBJECT
  public:
    // `relaunch` reaches the settings page (see GeneralTab).
    explicit MainWindow(Monitor& monitor, AppLanguage::Relauncher relaunch = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Shows the window (restored when minimised), raises and activates it.
    void present();

    // The score band's colour name: green (85 and above), yellow (65–84),
    // orange (40–64), red (below 40).
    static QString scoreColourName(int score);

    QWidget* page() const { return page_; }
    QDialog* quitSheet() const { return quitSheet_; }
    QDialog* welcomeSheet() const { return welcomeSheet_; }
    ForceQuitDialog* forceQuitDialog() const { return forceQuitDialog_; }
    QWidget* resultCard() const;
    QWidget* paletteLayer() const { return paletteLayer_; }
    // The close action of the card now shown (empty without a card).
    std::function<void()> resultCardClose() const;

  protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildMenus();
    QWidget* buildSidebar();
    void fillSidebar();
    void showPage();
    void selectPageRow();
    void updateHeader();
    void updateBadge();
    void updatePalette();
    void updateWelcome();
    void updateQuitSheet();
    void updateForceQuit();
    void updateMenus();
    void placeOverlays();
    void rebuild();

    Monitor& monitor_;
    AppLanguage::Relauncher relaunch_;
    QWidget* central_ = nullptr;
    QWidget* detail_ = nullptr;
    QTreeWidget* sidebar_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* dot_ = nullptr;
    QLabel* scoreText_ = nullptr;
    QLabel* badge_ = nullptr;
    QPointer<QWidget> page_;
    QPointer<QWidget> paletteLayer_;
    QPointer<QDialog> welcomeSheet_;
    QPointer<QDialog> quitSheet_;
    QString quitSheetID_;
    QPointer<ForceQuitDialog> forceQuitDialog_;
    ResultCardLayer* results_ = nullptr;
    VisibilityTracker* tracker_ = nullptr;
    ThemedRoot* themed_ = nullptr;
    bool updatingSidebar_ = false;
};

} // namespace tolvane
