// The page table, and the frame shown for a page that has no maker.
#include "shell/PageFactory.hpp"

#include "monitor/Monitor.hpp"
#include "widgets/Theme.hpp"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <map>

namespace tolvane::PageFactory {

namespace {

std::map<Page, Maker>& table() {
    static std::map<Page, Maker> makers;
    return makers;
}

// A scrolling frame holding the page's title only.
// A plain QScrollArea until the shared page frame exists; it then takes its place.
QWidget* emptyPage(Page page) {
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 20, 24, 20);
    auto* title = new QLabel(Pages::name(page));
    title->setObjectName("pageTitle");
    title->setFont(Theme::font(Theme::TextStyle::title2));
    layout->addWidget(title);
    layout->addStretch();
    area->setWidget(content);
    return area;
}

} // namespace

void add(Page page, Maker maker) { table()[page] = std::move(maker); }

bool has(Page page) { return table().count(page) != 0; }

QWidget* make(Page page, Monitor& monitor) {
    const auto found = table().find(page);
    QWidget* widget = found != table().end() && found->second ? found->second(monitor) : emptyPage(page);
    widget->setObjectName(QString::fromUtf8(Pages::rawValue(page).data(), int(Pages::rawValue(page).size())));
    return widget;
}

} // namespace tolvane::PageFactory
