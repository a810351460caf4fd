// The card look shared by the pages and the popover: a rounded panel in the
// card background with a faint outline, padding its content on every side.
#pragma once

#include <QFrame>
#include <QRectF>
#include <QVBoxLayout>

class QPainter;

namespace tolvane {

namespace CardStyle {
// Radius 12 panel in "cardBackground", a 1-pixel outline in the text colour
// at 7 % opacity, inside `rect`.
void paint(QPainter& painter, const QRectF& rect);
} // namespace CardStyle

class Card : public QFrame {
    Q_OBJECT
  public:
    // An empty card: add the content to `layout()` (a vertical layout with
    // `padding` margins and no spacing).
    explicit Card(int padding, QWidget* parent = nullptr);
    // `content` wrapped in a card of `padding`; the card takes the full width.
    static Card* wrap(QWidget* content, int padding, QWidget* parent = nullptr);

    QVBoxLayout* layout() const { return layout_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QVBoxLayout* layout_;
};

} // namespace tolvane
