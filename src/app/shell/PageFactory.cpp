// The page table, and the frame shown for a page that has no maker.
#include "shell/PageFactory.hpp"
#include "widgets/PageContainer.hpp"
#include "widgets/SectionTitle.hpp"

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

// The page frame holding the page's title only, until the page is registered.
QWidget* emptyPage(Page page) {
    auto* frame = new PageContainer;
    frame->addSection(new SectionTitle(Pages::name(page)));
    return frame;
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
