// An on/off switch: a check box (so assistive tools announce it as one)
// drawn as a sliding knob on a track in the accent colour.
#pragma once

#include <QCheckBox>

namespace tolvane {

class SwitchButton : public QCheckBox {
    Q_OBJECT
  public:
    explicit SwitchButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

} // namespace tolvane
