// The scroll frame of every scrolling page: margins of 20 (16 at the top),
// sections 16 apart, anchors "page-top" and "page-bottom" around them. Each
// time it comes on screen it brings the page back to its top at 0.05, 0.5 and
// 1.2 s; launched with "--scroll-end" it scrolls to the end once after 2 s
// instead. The delayed scrolls belong to the frame and die with it.
#pragma once

#include <QScrollArea>
#include <QStringList>

#include <array>

class QVBoxLayout;

namespace tolvane {

class PageContainer : public QScrollArea {
    Q_OBJECT
  public:
    explicit PageContainer(QWidget* parent = nullptr);

    // Appends a section under the previous one.
    void addSection(QWidget* section);
    QVBoxLayout* sections() const { return sections_; }

    // The delays of the returns to the top, in milliseconds, and of the scroll
    // to the end.
    static constexpr std::array<int, 3> topDelays{50, 500, 1200};
    static constexpr int endDelay = 2000;
    // True when one argument is exactly "--scroll-end".
    static bool scrollEndRequested(const QStringList& arguments);

    void scrollToTop();
    void scrollToEnd();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* top_;
    QWidget* bottom_;
    QVBoxLayout* sections_;
};

} // namespace tolvane
