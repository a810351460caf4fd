// The square tile of a work category: its symbol in the category colour on
// the same colour at 15 %.
#pragma once

#include "processes/WorkCategory.hpp"

#include <QWidget>

namespace tolvane {

class GroupIcon : public QWidget {
    Q_OBJECT
  public:
    // A fixed `size` × `size` tile.
    GroupIcon(WorkCategory group, int size, QWidget* parent = nullptr);
    WorkCategory group() const { return group_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    WorkCategory group_;
    int size_;
};

} // namespace tolvane
