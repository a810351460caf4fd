// The card that shows the headline advice: the level's icon and headline, the
// explanation, and a button for its action, on a rounded frame tinted with the
// level's colour. A small form for narrow places and a full one for the pages.
#pragma once

#include "monitor/Advice.hpp"

#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace tolvane {

class AdviceCard final : public QFrame {
    Q_OBJECT
  public:
    // Called after the card has acted, so that a host outside the main window
    // can react (open the window on the page of the action).
    using DidAct = std::function<void(Advice::Action)>;

    explicit AdviceCard(bool compact, QWidget* parent = nullptr);
    AdviceCard(bool compact, DidAct didAct, QWidget* parent = nullptr);
    ~AdviceCard() override;

    void setAdvice(const Advice& advice);
    const Advice& advice() const { return advice_; }
    bool isCompact() const { return compact_; }

  Q_SIGNALS:
    // The button was pressed. Emitted before `didAct` is called, so that a
    // directly connected performer has acted by then.
    void acted(tolvane::Advice::Action action);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void press();
    void restyle();
    QColor levelColour(Level level) const;

    bool compact_;
    DidAct didAct_;
    Advice advice_;
    QColor tint_; // the level colour being drawn; moves towards the new level's
    QVariantAnimation* tintAnimation_ = nullptr;
    QLabel* icon_ = nullptr;
    QLabel* headline_ = nullptr;
    QLabel* detail_ = nullptr;
    QPushButton* button_ = nullptr;
};

} // namespace tolvane
