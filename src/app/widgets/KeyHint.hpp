// The key-cap label of the command palette and the popover ("Ctrl+K", "esc"):
// the keys on a faint rounded cap, hidden from accessibility.
#pragma once

#include <QLabel>

namespace tolvane {

class KeyHint final : public QLabel {
    Q_OBJECT
  public:
    explicit KeyHint(const QString& keys, QWidget* parent = nullptr);
    QString keys() const { return text(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tolvane
