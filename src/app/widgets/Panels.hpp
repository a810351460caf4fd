// The plain shapes the pages draw their tables and strips with: a rounded
// panel filled and outlined in theme colours, and a hairline divider. Both
// read their colours when they paint, so they follow a change of appearance.
#pragma once

#include <QColor>
#include <QWidget>

namespace tolvane {

// A named theme colour at a share of its own opacity; no name draws nothing.
struct Tint {
    const char* name = nullptr;
    double alpha = 1;
    QColor colour() const;
};

class RoundPanel : public QWidget {
  public:
    RoundPanel(Tint fill, Tint stroke, double radius, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Tint fill_, stroke_;
    double radius_;
};

// A line 1 high in the separator colour, starting `indent` from the left.
class Divider : public QWidget {
  public:
    explicit Divider(int indent = 0, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int indent_;
};

} // namespace tolvane
