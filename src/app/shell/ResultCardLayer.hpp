// The card that reports what a quit freed, floating over the bottom of the
// main window's detail: one card per Monitor::lastFreed summary, keyed by its
// id. A card fades in and rises from the bottom edge unless motion is reduced,
// and leaves the same way when its summary is cleared or replaced. It owns no
// state: all of it follows the Monitor.
#pragma once

#include "monitor/Monitor.hpp"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace tolvane {

class ResultCardLayer final : public QObject {
    Q_OBJECT
  public:
    // Cards are children of `detail`, placed again whenever it resizes.
    ResultCardLayer(Monitor& monitor, QWidget& detail, QObject* parent = nullptr);

    // The card now shown (null without one; a leaving card is not it).
    QWidget* card() const { return card_; }
    // The close action of the card now shown (empty without a card).
    std::function<void()> close() const { return close_; }
    // Keeps the card above a page added to the detail after it.
    void raise();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void update();
    // Fades and moves the card's wrapper to `to` (0 below the bottom edge, 1 in place).
    void slide(QWidget* wrapper, double to, std::function<void()> done);
    void place(QWidget* wrapper);

    Monitor& monitor_;
    QWidget& detail_;
    QPointer<QWidget> card_;
    QString cardID_;
    std::function<void()> close_;
};

} // namespace tolvane
