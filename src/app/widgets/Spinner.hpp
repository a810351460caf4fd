// The busy indicator: a quarter arc turning once a second over a faint ring,
// centred in whatever room the widget is given. It turns only while shown.
#pragma once

#include <QWidget>

class QVariantAnimation;

namespace tolvane {

class Spinner : public QWidget {
    Q_OBJECT
  public:
    // `diameter` of the ring in pixels; the widget is at least that big.
    explicit Spinner(int diameter = 16, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {diameter_, diameter_}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool isTurning() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    int diameter_;
    double angle_ = 0;
    QVariantAnimation* turn_;
};

} // namespace tolvane
