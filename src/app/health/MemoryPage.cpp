// The memory page's budget card, stat boxes and group table.
#include "health/MemoryPage.hpp"
#include "services/QtText.hpp"

#include "base/Format.hpp"
#include "health/FreeRAMPage.hpp"
#include "processes/ProcessClassifier.hpp"
#include "widgets/BudgetBar.hpp"
#include "widgets/Card.hpp"
#include "widgets/GroupIcon.hpp"
#include "widgets/Panels.hpp"
#include "widgets/SectionTitle.hpp"
#include "widgets/Spinner.hpp"
#include "widgets/AdaptiveGridLayout.hpp"
#include "widgets/StatBox.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/TableColumns.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TintedLabel.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tolvane {

namespace {

QString percent(double cpu) { return q(Format::number(cpu, 0) + Format::percentSign()); }

TintedLabel* cell(const QString& text, const char* colour, int width, QWidget* parent) {
    auto* l = new TintedLabel(text, Theme::TextStyle::callout, colour, parent);
    if (width > 0) {
        l->setFixedWidth(width);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return l;
}

// A group's row: the whole rectangle toggles the group.
class GroupRow : public QWidget {
  public:
    GroupRow(std::function<void()> toggle, QWidget* parent) : QWidget(parent), toggle_(std::move(toggle)) {
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) toggle_();
    }

  private:
    std::function<void()> toggle_;
};

} // namespace

bool MemoryPage::isClaudeCode(const ItemUsage& item) {
    return item.group == WorkCategory::claude && item.name == ItemName::claudeCode();
}

MemoryPage::Cell MemoryPage::status(const ItemUsage& item, bool claudeCode,
                                    const std::vector<ClaudeCodeSession>& sessions, double idleMinutes,
                                    TimePoint monitoringStart, TimePoint now) {
    const double idle = idleMinutes * 60;
    if (claudeCode) {
        const auto n = std::count_if(sessions.begin(), sessions.end(),
                                     [&](const ClaudeCodeSession& s) { return now - s.lastActive >= idle; });
        if (n > 0) return {QCoreApplication::translate("Tolvane", "%1 rảnh").arg(n), "orange"};
        if (now - monitoringStart < idle)
            return {QCoreApplication::translate("Tolvane", "Chờ đủ %1 ph").arg(q(Format::number(idleMinutes, 0))),
                    "secondaryText"};
        return {QCoreApplication::translate("Tolvane", "Không có phiên rảnh"), "secondaryText"};
    }
    if (item.name == ItemName::claudeVM() || item.name == ItemName::dockerVM() || item.name == ItemName::otherVM())
        return {QCoreApplication::translate("Tolvane", "Chạy %1").arg(q(Format::duration(now - item.earliestStart))),
                "secondaryText"};
    const auto s = DerivedReadings::status(item.cpu, item.lastActive, now, idleMinutes, monitoringStart);
    switch (s.colour) {
    case DerivedReadings::StatusColour::secondary: return {"-", "tertiaryText"};
    case DerivedReadings::StatusColour::orange: return {s.text, "orange"};
    case DerivedReadings::StatusColour::green: return {s.text, "green"};
    }
    return {"-", "tertiaryText"};
}

MemoryPage::MemoryPage(Monitor& monitor, QWidget* parent) : PageContainer(parent), monitor_(monitor) {
    setObjectName("memoryPage");
    content_ = new QWidget;
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    addSection(content_);
    for (auto signal :
         {&Monitor::systemChanged, &Monitor::processesChanged, &Monitor::levelsChanged, &Monitor::thresholdsChanged})
        connect(&monitor_, signal, this, &MemoryPage::scheduleRebuild);
    rebuild();
}

void MemoryPage::toggle(WorkCategory group) {
    if (!expanded_.erase(group)) expanded_.insert(group);
    scheduleRebuild();
}

void MemoryPage::changeEvent(QEvent* event) {
    PageContainer::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) scheduleRebuild();
}

void MemoryPage::scheduleRebuild() { rebuildLater_.request(); }

void MemoryPage::rebuild() {
    auto* layout = static_cast<QVBoxLayout*>(content_->layout());
    Layouts::clear(layout);
    const auto& system = monitor_.system();
    const auto budget = monitor_.budget();
    if (!system || !budget) {
        auto* busy = new Spinner(24, content_);
        busy->setObjectName("memoryLoading");
        busy->setMinimumHeight(300);
        busy->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(busy);
        Layouts::showAll(layout);
        return;
    }
    const SystemSnapshot& s = *system;

    auto* card = new Card(16, content_);
    card->setObjectName("memoryBudget");
    card->layout()->setSpacing(10);
    const auto age = monitor_.processesAge();
    card->layout()->addWidget(new SectionTitle(
        QCoreApplication::translate("Tolvane", "Ngân sách RAM"),
        age ? QCoreApplication::translate("Tolvane", "Ước tính. Cập nhật %1 trước").arg(q(Format::duration(*age)))
            : QCoreApplication::translate("Tolvane", "Ước tính")));
    card->layout()->addWidget(new BudgetBar(*budget, 14, card));
    auto* note = new TintedLabel(
        keepSizesTogether(QCoreApplication::translate("Tolvane", "Ước tính tiến trình đọc được và RAM hệ thống "
                                                                 "giữ: %1. Máy có %2. Không gồm mọi tiến "
                                                                 "trình hệ thống.")
                              .arg(q(Format::bytes(budget->demand(), 1)), q(Format::bytes(budget->totalRAM, 0)))),
        Theme::TextStyle::callout, "secondaryText", card);
    note->setObjectName("memoryDemand");
    note->setWordWrap(true);
    card->layout()->addWidget(note);
    layout->addWidget(card);

    auto* boxes = new QWidget(content_);
    // Four across when they fit, two or one per row in a narrow window (160
    // keeps them from a three-and-one split at the usual widths).
    auto* grid = new AdaptiveGridLayout(160, 10, boxes);
    grid->setContentsMargins(0, 0, 0, 0);
    const QColor primary = Theme::colour("primaryText");
    const auto swapLevel = monitor_.levels().find(Metric::swap);
    const QColor swapColour = swapLevel == monitor_.levels().end()   ? primary
                              : swapLevel->second == Level::critical ? Theme::colour("red")
                              : swapLevel->second == Level::warning  ? Theme::colour("orange")
                                                                     : primary;
    auto* used =
        new StatBox(QCoreApplication::translate("Tolvane", "Đã dùng"), q(Format::bytes(s.memory.used(), 1)), primary,
                    QCoreApplication::translate("Tolvane", "Trên %1").arg(q(Format::bytes(s.memory.total, 0))), boxes);
    auto* wired = new StatBox("Wired", q(Format::bytes(s.memory.wired, 1)), primary,
                              QCoreApplication::translate("Tolvane", "Hệ thống giữ"), boxes);
    auto* compressed =
        new StatBox(QCoreApplication::translate("Tolvane", "Đã nén"), q(Format::bytes(s.memory.compressed, 1)), primary,
                    QCoreApplication::translate("Tolvane", "Hệ thống nén để đỡ swap"), boxes);
    auto* swap = new StatBox("Swap", q(Format::bytes(s.swap.used, 1)), swapColour,
                             QCoreApplication::translate("Tolvane", "Trên ổ đĩa, chậm"), boxes);
    swap->setObjectName("memorySwapBox");
    for (QWidget* box : {static_cast<QWidget*>(used), static_cast<QWidget*>(wired), static_cast<QWidget*>(compressed),
                         static_cast<QWidget*>(swap)})
        grid->addWidget(box);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    boxes->setSizePolicy(policy);
    layout->addWidget(boxes);
    layout->addWidget(groupTable());
    Layouts::showAll(layout);
}

QWidget* MemoryPage::groupTable() {
    auto* table = new RoundPanel({}, {"primaryText", 0.1}, 8, content_);
    table->setObjectName("memoryTable");
    auto* v = new QVBoxLayout(table);
    v->setContentsMargins(1, 1, 1, 1);
    v->setSpacing(0);

    auto* header = new QWidget(table);
    header->setAttribute(Qt::WA_StyledBackground);
    QColor tint = Theme::colour("primaryText");
    tint.setAlphaF(0.04);
    header->setObjectName("memoryHeader");
    header->setStyleSheet(QString("#memoryHeader { background: %1; border-top-left-radius: 8px; "
                                  "border-top-right-radius: 8px; }")
                              .arg(tint.name(QColor::HexArgb)));
    auto* hh = new QHBoxLayout(header);
    hh->setContentsMargins(10, 6, 10, 6);
    hh->addWidget(cell(QCoreApplication::translate("Tolvane", "Nhóm"), "secondaryText", 0, header), 1);
    hh->addWidget(cell("RAM", "secondaryText", 80, header));
    hh->addWidget(cell("CPU", "secondaryText", 60, header));
    hh->addWidget(cell(QCoreApplication::translate("Tolvane", "Trạng thái"), "secondaryText", 130, header));
    v->addWidget(header);

    const TimePoint now = FreeRAMPage::now(monitor_);
    const auto& sessions = monitor_.processes().sessions;
    for (const GroupUsage& group : monitor_.processes().groups) {
        const bool open = expanded_.count(group.group) > 0;
        v->addWidget(new Divider(0, table));
        const WorkCategory category = group.group;
        auto* row = new GroupRow([this, category] { toggle(category); }, table);
        row->setObjectName("memoryGroup");
        row->setProperty("group", int(category));
        row->setProperty("expanded", open);
        row->setAccessibleDescription(open ? QCoreApplication::translate("Tolvane", "Thu gọn")
                                           : QCoreApplication::translate("Tolvane", "Mở rộng"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(10, 7, 10, 7);
        h->setSpacing(8);
        auto* chevron = new QLabel(row);
        chevron->setPixmap(Symbol::pixmap(open ? "chevron.down" : "chevron.right", Theme::colour("secondaryText"), 10,
                                          devicePixelRatioF()));
        chevron->setFixedWidth(10);
        h->addWidget(chevron);
        h->addWidget(new GroupIcon(category, 20, row));
        auto* name = new QLabel(q(WorkCategories::name(category)), row);
        QFont medium = Theme::font(Theme::TextStyle::body);
        medium.setWeight(QFont::Medium);
        name->setFont(medium);
        name->setWordWrap(true);
        // The count goes under the name so the figures keep their columns in a narrow window.
        auto* names = new QVBoxLayout;
        names->setSpacing(1);
        names->addWidget(name);
        names->addWidget(cell(QCoreApplication::translate("Tolvane", "%n tiến trình", nullptr, int(group.processCount)),
                              "secondaryText", 0, row));
        h->addLayout(names, 1);
        h->addWidget(cell(q(Format::bytes(group.footprint, 1)), "primaryText", 80, row));
        h->addWidget(cell(percent(group.cpu), "secondaryText", 60, row));
        h->addWidget(cell({}, "secondaryText", 130, row));
        for (auto* child : row->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
        v->addWidget(row);
        if (!open) continue;
        for (const ItemUsage& item : group.items) {
            v->addWidget(new Divider(40, table));
            const bool claudeCode = isClaudeCode(item);
            auto* itemRow = new QWidget(table);
            itemRow->setObjectName("memoryItem");
            itemRow->setProperty("itemId", q(item.id()));
            auto* ih = new QHBoxLayout(itemRow);
            ih->setContentsMargins(48, 6, 10, 6);
            ih->setSpacing(8);
            const QString label =
                claudeCode ? QCoreApplication::translate("Tolvane", "%1 · %n phiên", nullptr, int(sessions.size()))
                                 .arg(q(item.name))
                           : q(item.name);
            // Names are cut, not the figures: a long one must not widen the page.
            auto* name = new ElidedLabel(label, Theme::TextStyle::callout, "primaryText", itemRow);
            name->setObjectName("memoryItemName");
            ih->addWidget(name, 1);
            ih->addWidget(cell(q(Format::bytes(item.footprint, 1)), "primaryText", 80, itemRow));
            ih->addWidget(cell(percent(item.cpu), "secondaryText", 60, itemRow));
            const Cell st =
                status(item, claudeCode, sessions, monitor_.thresholds().idleMinutes, monitor_.monitoringStart(), now);
            auto* stLabel = new TintedLabel(st.text, Theme::TextStyle::callout, st.colour.c_str(), itemRow);
            stLabel->setObjectName("memoryItemStatus");
            stLabel->setFixedWidth(130);
            // A longer status ("Needs 30 min of watching") takes a second line.
            stLabel->setWordWrap(true);
            stLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            ih->addWidget(stLabel);
            v->addWidget(itemRow);
            addProcessRows(v, table, group.group, item.name);
        }
    }
    return table;
}

void MemoryPage::addProcessRows(QVBoxLayout* v, QWidget* table, WorkCategory group, const std::string& item) {
    // An item such as the system's may gather hundreds of processes: the largest, then a count of the rest.
    std::vector<const ProcessRow*> rows;
    for (const ProcessRow& row : monitor_.processes().processes)
        if (row.kind.group == group && row.kind.item == item) rows.push_back(&row);
    std::stable_sort(rows.begin(), rows.end(), [](const ProcessRow* a, const ProcessRow* b) {
        return a->footprint.value_or(0) > b->footprint.value_or(0);
    });
    const size_t listed = rows.size() > processesPerItem + 1 ? processesPerItem : rows.size();
    for (size_t i = 0; i < listed; ++i) {
        const ProcessRow& p = *rows[i];
        auto* row = new QWidget(table);
        row->setObjectName("memoryProcess");
        row->setProperty("processId", q(p.id));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(64, 2, 10, 2);
        h->setSpacing(8);
        auto* name = new ElidedLabel(q(p.name), Theme::TextStyle::callout, "primaryText", row);
        name->setObjectName("memoryProcessName");
        h->addWidget(name);
        h->addWidget(cell(QString("PID %1").arg(p.pid), "tertiaryText", 0, row));
        h->addStretch(1);
        h->addWidget(cell(p.footprint ? q(Format::bytes(*p.footprint, 1)) : QString("-"), "secondaryText", 80, row));
        h->addWidget(cell(percent(p.cpu), "secondaryText", 60, row));
        h->addWidget(cell({}, "secondaryText", 130, row));
        v->addWidget(row);
    }
    if (listed == rows.size()) return;
    uint64_t rest = 0;
    for (size_t i = listed; i < rows.size(); ++i) rest += rows[i]->footprint.value_or(0);
    auto* more = new QWidget(table);
    more->setObjectName("memoryMoreProcesses");
    auto* h = new QHBoxLayout(more);
    h->setContentsMargins(64, 2, 10, 4);
    h->setSpacing(8);
    h->addWidget(
        cell(QCoreApplication::translate("Tolvane", "và %n tiến trình nhỏ hơn", nullptr, int(rows.size() - listed)),
             "tertiaryText", 0, more),
        1);
    h->addWidget(cell(q(Format::bytes(rest, 1)), "tertiaryText", 80, more));
    h->addWidget(cell({}, "secondaryText", 60, more));
    h->addWidget(cell({}, "secondaryText", 130, more));
    v->addWidget(more);
}

} // namespace tolvane
