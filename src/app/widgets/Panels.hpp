// The plain shapes the pages draw their panels, tables and strips with: a
// rounded panel filled and outlined in theme colours, and a hairline divider.
// Both read their colours when they paint, so they follow a change of
// appearance.
#pragma once

#include <QColor>
#include <QWidget>

#include <optional>
#include <string>

class QPainter;

namespace tolvane {

// A named theme colour, at `opacity` in place of its own when one is given;
// no name draws nothing.
struct Tint {
    std::string name = {};
    std::optional<double> opacity = std::nullopt;
    QColor colour() const;
};

class RoundPanel : public QWidget {
  public:
    // A panel filled with `fill` and no outline.
    RoundPanel(Tint fill, double radius, QWidget* parent = nullptr);
    RoundPanel(Tint fill, Tint stroke, double radius, QWidget* parent = nullptr);

    // The panel's shape for controls that paint it among other things: `fill`
    // over the whole of `rect`, or, with a `stroke` (an invalid colour is
    // none), fill and a 1-pixel outline half a pixel inside it so the
    // outline stays a hairline.
    static void paint(QPainter& painter, const QRectF& rect, const QColor& fill, const QColor& stroke, double radius);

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
