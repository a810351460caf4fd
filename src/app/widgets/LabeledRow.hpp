// A settings row: the description on the left, taking the free width, and the
// control at the trailing edge at its ideal size.
#pragma once

#include <QWidget>

class QHBoxLayout;

namespace tolvane {

class LabeledRow : public QWidget {
    Q_OBJECT
  public:
    // Takes both widgets; `content` may be null (a row with only a description).
    LabeledRow(QWidget* label, QWidget* content, QWidget* parent = nullptr);

    QWidget* label() const { return label_; }
    QWidget* content() const { return content_; }

  private:
    QWidget* label_;
    QWidget* content_;
};

} // namespace tolvane
