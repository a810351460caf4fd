// A sheet over a window: a dialog laid as a child across the whole window
// (so the window's own pictures show it), which dims what lies under it,
// swallows clicks meant for it, keeps Tab inside, and holds its content in a
// bordered, shadowed panel centred on an anchor (the window's content area).
// The panel takes its preferred width where the anchor has room, narrows down
// to the content's minimum width, and scrolls the content when the window is
// too short for it. Colours are read while painting, so a switch of
// appearance repaints it.
#pragma once

#include <QDialog>
#include <QPointer>

class QPainter;
class QScrollArea;

namespace tolvane {

class Sheet : public QDialog {
    Q_OBJECT
  public:
    // `window` is covered and becomes the parent; the sheet is hidden until shown.
    explicit Sheet(QWidget* window);

    // The content shown in the panel (taken over; one per sheet).
    void setContent(QWidget* content);
    // The widget whose area the panel is centred on; the whole window without one.
    void setAnchor(QWidget* anchor);
    // The panel's width when there is room; 0 takes the content's own width.
    void setPreferredWidth(int width);

    QWidget* panel() const { return panel_; }
    // The narrowest the panel may be: the content's minimum width.
    int minimumPanelWidth() const;

    // The space kept free around the panel.
    static constexpr int margin = 16;
    // The panel's face and edge filling `rect`, and its shadow around `rect`:
    // the look of any panel floating over the window.
    static void paintPanel(QPainter& painter, const QRectF& rect);
    static void paintShadow(QPainter& painter, const QRectF& rect);

    void setVisible(bool visible) override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    void place();

    QWidget* panel_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QPointer<QWidget> content_;
    QPointer<QWidget> anchor_;
    // Where the focus was before the sheet took it; given back when it hides.
    QPointer<QWidget> before_;
    int preferred_ = 0;
};

} // namespace tolvane
