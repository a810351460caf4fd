// The settings page's look tab: light or dark, the accent swatches, and the
// three menu-bar style cards, each previewing the tray item with the ring
// and text it would show now.
#pragma once

#include "services/Page.hpp"
#include "widgets/AccentChoice.hpp"

#include <QAbstractButton>
#include <QWidget>

namespace tolvane {

class Monitor;
class Settings;
class PickerRow;

// One accent: a filled circle, a check and an outer ring when chosen.
class AccentSwatch : public QAbstractButton {
    Q_OBJECT
  public:
    AccentSwatch(AccentChoice choice, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {26, 26}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    AccentChoice choice_;
};

// The selectable preview of one menu-bar style.
class MenuBarCard : public QAbstractButton {
    Q_OBJECT
  public:
    MenuBarCard(Monitor& monitor, MenuBarStyle style, QWidget* parent = nullptr);

    // The text beside the ring: swap in use ("8,8 GB" before the first
    // sample), none, or the share of RAM in use ("82 %" before it).
    QString chipText() const;
    double ringRatio() const;
    QColor ringColour() const;
    bool selected() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Monitor& monitor_;
    MenuBarStyle style_;
};

class LookTab : public QWidget {
    Q_OBJECT
  public:
    explicit LookTab(Monitor& monitor, QWidget* parent = nullptr);

  private:
    void refreshAccent();
    Monitor& monitor_;
    Settings& settings_;
    PickerRow* appearanceRow_;
};

} // namespace tolvane
