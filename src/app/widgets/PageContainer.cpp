// The timers take the frame as their context, so a page switched away before
// they fire is never touched after it is gone.
#include "widgets/PageContainer.hpp"

#include <QCoreApplication>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace tolvane {

namespace {
QWidget* anchor(const char* name, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    w->setFixedHeight(0);
    return w;
}
} // namespace

PageContainer::PageContainer(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("pageContainer"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("pageContent"));
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(0);
    top_ = anchor("page-top", content);
    column->addWidget(top_);
    auto* page = new QWidget(content);
    page->setObjectName(QStringLiteral("pageSections"));
    sections_ = new QVBoxLayout(page);
    sections_->setContentsMargins(0, 0, 0, 0);
    sections_->setSpacing(16);
    column->addWidget(page);
    bottom_ = anchor("page-bottom", content);
    column->addWidget(bottom_);
    column->addStretch();
    setWidget(content);
    viewport()->setAutoFillBackground(false);
}

void PageContainer::addSection(QWidget* section) { sections_->addWidget(section); }

bool PageContainer::scrollEndRequested(const QStringList& arguments) {
    return arguments.contains(QStringLiteral("--scroll-end"), Qt::CaseSensitive);
}

// The anchors sit inside the page's margins; scrolling to the very top and end
// keeps those margins in view instead of cutting them off.
void PageContainer::scrollToTop() { verticalScrollBar()->setValue(verticalScrollBar()->minimum()); }

void PageContainer::scrollToEnd() { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); }

void PageContainer::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    if (event->spontaneous()) return;
    if (scrollEndRequested(QCoreApplication::arguments())) {
        // Precise: a coarse timer of 2 s may fire up to 100 ms early.
        QTimer::singleShot(endDelay, Qt::PreciseTimer, this, &PageContainer::scrollToEnd);
        return;
    }
    for (int delay : topDelays) QTimer::singleShot(delay, this, &PageContainer::scrollToTop);
}

} // namespace tolvane
