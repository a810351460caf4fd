// The memory page's budget card, stat boxes and group table.
#include "health/MemoryPage.hpp"
#include "services/QtText.hpp"

#include "base/Format.hpp"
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
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {

QString percent(double cpu) { return q(Format::number(cpu, 0) + Format::percentSign()); }

// A width above 0 fixes the cell and aligns its text right, as a column of figures needs; 0 leaves
// both to the layout and the caller. Header, group, item and process rows are separate layouts, so
// RAM and CPU line up because they all pass the same 80 and 60. Change one of those numbers and it
// has to change in each row builder.
TintedLabel* cell(const QString& text, const char* colour, int width, QWidget* parent) {
    auto* l = new TintedLabel(text, Theme::TextStyle::callout, colour, parent);
    if (width > 0) {
        l->setFixedWidth(width);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return l;
}

// `now` in the order of the keys shown `before` (those still there), then the
// rest in their own order.
template <class T, class Key, class KeyOf>
std::vector<const T*> inShownOrder(const std::vector<T>& now, const std::vector<Key>& before, KeyOf keyOf) {
    // The pointers lead into `now`, so they hold as long as that vector is not changed or
    // replaced. Example: `before` is C, A, X and `now` has A, B, C. The first loop gives C, A and
    // skips X, which is gone; the second adds B. With an empty `before` the result is the order of
    // `now`.
    std::vector<const T*> out;
    for (const Key& key : before)
        for (const T& x : now)
            if (keyOf(x) == key) {
                out.push_back(&x);
                // The first match ends the search, so keys have to be unique within `now`: a
                // second element with a key from `before` would come out of neither loop.
                break;
            }
    for (const T& x : now)
        if (std::find(before.begin(), before.end(), keyOf(x)) == before.end()) out.push_back(&x);
    return out;
}

// A group's row: the whole rectangle toggles the group.
class GroupRow : public QWidget {
  public:
    GroupRow(std::function<void()> toggle, QWidget* parent) : QWidget(parent), toggle_(std::move(toggle)) {
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The click counts on release, and letting go outside the row after a press inside it does
        // nothing. toggle_ must not be empty, as calling an empty std::function throws.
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
    // Minutes become seconds to match the difference of two TimePoints: a limit of 30 gives 1800,
    // and a session last active exactly 1800 ago already counts as idle.
    const double idle = idleMinutes * 60;
    if (claudeCode) {
        const auto n = std::count_if(sessions.begin(), sessions.end(),
                                     [&](const ClaudeCodeSession& s) { return now - s.lastActive >= idle; });
        if (n > 0) return {QCoreApplication::translate("Tolvane", "%1 rảnh").arg(n), "orange"};
        // Tested after the idle sessions, since one found idle is shown however short the watching
        // has been. With a limit of 30 minutes and watching begun 600 seconds ago, 600 < 1800
        // gives the waiting text; from 1800 on, the answer is that no session is idle.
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
    summary_ = new QWidget(content_);
    auto* summary = new QVBoxLayout(summary_);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(16);
    layout->addWidget(summary_);
    groups_ = new QWidget(content_);
    groups_->setObjectName("memoryGroups");
    (new QVBoxLayout(groups_))->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(groups_);
    addSection(content_);
    // The pointer over the table holds the order; it catches up a moment after the pointer leaves.
    hold_ = new PointerHold(groups_);
    // The end of the hold has to ask for a rebuild itself: the monitor may send nothing at that
    // moment, and the table would stay in the held order.
    connect(hold_, &PointerHold::heldChanged, this, [this](bool held) {
        if (!held) scheduleRebuild();
    });
    groups_->installEventFilter(this);
    viewport()->installEventFilter(this); // narrowed while the table holds the page wide
    for (auto signal :
         {&Monitor::systemChanged, &Monitor::processesChanged, &Monitor::levelsChanged, &Monitor::thresholdsChanged})
        connect(&monitor_, signal, this, &MemoryPage::scheduleRebuild);
    // Called directly, so the page has its content or its spinner before the first signal.
    // shownOrder() asks hold_ through held(), so the hold has to be made before this.
    rebuild();
}

bool MemoryPage::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == groups_ || watched == viewport()) && event->type() == QEvent::Resize) fitStatusColumn();
    return PageContainer::eventFilter(watched, event);
}

void MemoryPage::toggle(WorkCategory group) {
    if (!expanded_.erase(group)) expanded_.insert(group);
    scheduleRebuild();
}

void MemoryPage::changeEvent(QEvent* event) {
    PageContainer::changeEvent(event);
    // Colours become fixed values while building, such as the header's style sheet and the
    // chevron's pixmap, so a new palette needs new widgets.
    if (event->type() == QEvent::PaletteChange) scheduleRebuild();
}

// Goes through rebuildLater_ instead of calling rebuild() because toggle() runs inside a row's own
// mouse handler, and that row is among the widgets a rebuild replaces.
void MemoryPage::scheduleRebuild() { rebuildLater_.request(); }

void MemoryPage::rebuild() {
    auto* layout = static_cast<QVBoxLayout*>(summary_->layout());
    Layouts::clear(layout);
    Layouts::clear(groups_->layout());
    // Both lists hold plain pointers to widgets of the old table. They are emptied with it, ahead
    // of the early return too, so that a resize while the spinner shows does not send
    // fitStatusColumn() over removed widgets.
    statusCells_.clear();
    namedRows_.clear();
    const auto& system = monitor_.system();
    const auto budget = monitor_.budget();
    groups_->setVisible(system && budget);
    if (!system || !budget) {
        auto* busy = new Spinner(24, summary_);
        busy->setObjectName("memoryLoading");
        busy->setMinimumHeight(300);
        busy->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(busy);
        Layouts::showAll(layout);
        return;
    }
    const SystemSnapshot& s = *system;

    auto* card = new Card(16, summary_);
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

    auto* boxes = new QWidget(summary_);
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
    Layouts::showAll(layout);
    groups_->layout()->addWidget(groupTable());
    Layouts::showAll(groups_->layout());
    // Comes last because it measures finished rows, with their cells already in their layouts. The
    // cells were made at the wanted width and are narrowed here if the room is short.
    fitStatusColumn();
}

QWidget* MemoryPage::statusCell(QLabel* cell) {
    // The cell must be a child of the row whose layout it joins, because fitStatusColumn() finds
    // the row through parentWidget(). Being listed here is what lets a later change of width reach
    // it.
    cell->setFixedWidth(statusColumn_);
    cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusCells_.push_back(cell);
    return cell;
}

void MemoryPage::fitStatusColumn() {
    // The room the table has: its width, less what the page reaches past the
    // viewport (a column fitted to a wider window holds the page that wide
    // until it gives way).
    const int past = std::max(0, widget()->width() - viewport()->width());
    // Example: the page is 760 wide in a viewport of 700, and the table's holder is 720. Then
    // `past` is 60 and the room is 720 - 60 - 2 = 658.
    const int room = groups_->contentsRect().width() - past - 2; // the table's frame
    // The rows' names come first: the column gives up what a row's whole
    // name needs, and what any row needs at least, down to its longest word.
    int width = wantedStatus_;
    // Each of these rows contains one status cell of width statusColumn_, so its size hint less
    // that width is what the rest of the row wants. With a room of 658, a hint of 680 and a column
    // of 130, the rest wants 550, which leaves 108 for the status.
    for (const QWidget* row : namedRows_)
        width = std::min(width, room - (row->layout()->sizeHint().width() - statusColumn_));
    // This pass also covers the header, the group rows and the line for the remaining processes,
    // which are not in namedRows_, and it goes by minimum sizes instead of wanted ones.
    for (const QWidget* cell : statusCells_)
        width = std::min(width, room - (cell->parentWidget()->layout()->minimumSize().width() - statusColumn_));
    // Applied last so that the floor wins over the room: had the rows left 40 with a leastStatus_
    // of 70, the column would stay at 70.
    width = std::max(width, leastStatus_);
    // New widths can resize the holder and lead back here through eventFilter(); a pass that finds
    // the same width ends the round.
    if (width == statusColumn_) return;
    // The member and the cells change together. If they differed, the next call would subtract a
    // width that the rows do not have.
    statusColumn_ = width;
    for (QWidget* cell : statusCells_) cell->setFixedWidth(width);
}

MemoryPage::Shown MemoryPage::shownOrder() {
    Shown shown;
    shown.groups = inShownOrder(monitor_.processes().groups, held() ? shownGroups_ : std::vector<WorkCategory>{},
                                [](const GroupUsage& g) { return g.group; });
    // A group opened while held has no entry in shownItems_, so operator[] makes an empty one and
    // its items come in the monitor's order. Closed groups stay out of shown.items, so their
    // remembered order is dropped below.
    for (const GroupUsage* group : shown.groups)
        if (expanded_.count(group->group))
            shown.items[group->group] =
                inShownOrder(group->items, held() ? shownItems_[group->group] : std::vector<std::string>{},
                             [](const ItemUsage& i) { return i.name; });
    // Replaced after both lists are worked out, because the old keys are read up to that point.
    // Keys are kept rather than pointers, since the next reading may hold other objects.
    shownGroups_.clear();
    shownItems_.clear();
    for (const GroupUsage* group : shown.groups) shownGroups_.push_back(group->group);
    for (const auto& [group, list] : shown.items)
        for (const ItemUsage* item : list) shownItems_[group].push_back(item->name);
    return shown;
}

QWidget* MemoryPage::groupTable() {
    const TimePoint now = monitor_.readingTime();
    const auto& sessions = monitor_.processes().sessions;
    Shown shown = shownOrder();
    // The statuses are worked out before the rows exist because statusCell() uses the width that
    // measureStatusColumn() derives from their texts. The map's keys point into the monitor's
    // data, so they serve for this build and are not kept.
    std::map<const ItemUsage*, Cell> statuses;
    for (const auto& [group, list] : shown.items)
        for (const ItemUsage* item : list)
            statuses[item] = status(*item, isClaudeCode(*item), sessions, monitor_.thresholds().idleMinutes,
                                    monitor_.monitoringStart(), now);
    measureStatusColumn(statuses);

    auto* table = new RoundPanel({}, {"primaryText", 0.1}, 8, groups_);
    table->setObjectName("memoryTable");
    auto* v = new QVBoxLayout(table);
    // The pixel on each side is the frame that fitStatusColumn() takes off as 2; the two numbers
    // belong together.
    v->setContentsMargins(1, 1, 1, 1);
    v->setSpacing(0);
    v->addWidget(tableHeader(table));
    for (const GroupUsage* group : shown.groups) {
        v->addWidget(new Divider(0, table));
        v->addWidget(groupRow(*group, table));
        if (!expanded_.count(group->group)) continue;
        for (const ItemUsage* item : shown.items[group->group]) {
            v->addWidget(new Divider(40, table));
            QWidget* row = itemRow(*item, statuses[item], sessions.size(), table);
            v->addWidget(row);
            // Item and process rows are listed for the full width of their names. Group rows are
            // not: their names wrap, so the minimum pass over the status cells is enough for them.
            namedRows_.push_back(row);
            addProcessRows(v, table, group->group, item->name);
        }
    }
    return table;
}

void MemoryPage::measureStatusColumn(const std::map<const ItemUsage*, Cell>& statuses) {
    // The status column wants its header and its statuses on one line, up to
    // its cap, and takes a longer status on more lines, never narrower than
    // its longest word (see fitStatusColumn).
    const QFontMetricsF metrics(Theme::font(Theme::TextStyle::callout));
    // The widest text sets `wanted`, the widest single word sets `least`. A header of 60 and a
    // status of 150 with words of 40, 30 and 70 give 150 and 70.
    qreal wanted = metrics.horizontalAdvance(QCoreApplication::translate("Tolvane", "Trạng thái"));
    qreal least = wanted;
    for (const auto& [item, shown] : statuses) {
        wanted = std::max(wanted, metrics.horizontalAdvance(shown.text));
        for (const QString& word : shown.text.split(' ', Qt::SkipEmptyParts))
            least = std::max(least, metrics.horizontalAdvance(word));
    }
    // Rounded up with 2 to spare, so that a lost fraction does not wrap a text that fits: 70.2
    // becomes 73.
    const auto whole = [](qreal width) { return int(std::ceil(width)) + 2; };
    // With the 150 above, whole() gives 152 and the cap brings the column to 130. leastStatus_ is
    // limited by the wanted width in turn, so the floor cannot lie above it even for a word wider
    // than the cap.
    wantedStatus_ = std::min(statusWidth, whole(wanted));
    leastStatus_ = std::min(wantedStatus_, whole(least));
    statusColumn_ = wantedStatus_;
}

QWidget* MemoryPage::tableHeader(QWidget* table) {
    auto* header = new QWidget(table);
    header->setAttribute(Qt::WA_StyledBackground);
    QColor tint = Theme::colour("primaryText");
    tint.setAlphaF(0.04);
    header->setObjectName("memoryHeader");
    // The selector with the object name keeps the background off the labels inside. HexArgb puts
    // the opacity in front of the colour, about 0a for 0.04; without it the tint would be solid.
    header->setStyleSheet(QString("#memoryHeader { background: %1; border-top-left-radius: 8px; "
                                  "border-top-right-radius: 8px; }")
                              .arg(tint.name(QColor::HexArgb)));
    auto* hh = new QHBoxLayout(header);
    hh->setContentsMargins(10, 6, 10, 6);
    hh->addWidget(cell(QCoreApplication::translate("Tolvane", "Nhóm"), "secondaryText", 0, header), 1);
    hh->addWidget(cell("RAM", "secondaryText", 80, header));
    hh->addWidget(cell("CPU", "secondaryText", 60, header));
    hh->addWidget(statusCell(cell(QCoreApplication::translate("Tolvane", "Trạng thái"), "secondaryText", 0, header)));
    return header;
}

QWidget* MemoryPage::groupRow(const GroupUsage& group, QWidget* table) {
    const bool open = expanded_.count(group.group) > 0;
    // Copied for the click handler: `group` refers to the monitor's data, which may have been
    // replaced by the time of the click.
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
    // An empty cell that takes up the status column's width, so the RAM and CPU figures stay under
    // their headings.
    h->addWidget(statusCell(cell({}, "secondaryText", 0, row)));
    // Mouse events over the labels and the icon go to the row, which has the handler. The search
    // finds the children present now, so it has to follow the last one added.
    for (auto* child : row->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

QWidget* MemoryPage::itemRow(const ItemUsage& item, const Cell& shown, size_t sessions, QWidget* table) {
    auto* row = new QWidget(table);
    row->setObjectName("memoryItem");
    row->setProperty("itemId", q(item.id()));
    auto* ih = new QHBoxLayout(row);
    ih->setContentsMargins(48, 6, 10, 6);
    ih->setSpacing(8);
    const QString label =
        isClaudeCode(item)
            ? QCoreApplication::translate("Tolvane", "%1 · %n phiên", nullptr, int(sessions)).arg(q(item.name))
            : q(item.name);
    // Names are cut, not the figures: a long one must not widen the page.
    auto* name = new ElidedLabel(label, Theme::TextStyle::callout, "primaryText", row);
    name->setObjectName("memoryItemName");
    ih->addWidget(name, 1);
    ih->addWidget(cell(q(Format::bytes(item.footprint, 1)), "primaryText", 80, row));
    ih->addWidget(cell(percent(item.cpu), "secondaryText", 60, row));
    auto* stLabel = new TintedLabel(shown.text, Theme::TextStyle::callout, shown.colour.c_str(), row);
    stLabel->setObjectName("memoryItemStatus");
    statusCell(stLabel);
    // A longer status ("Needs 30 min of watching") takes a second line.
    stLabel->setWordWrap(true);
    stLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ih->addWidget(stLabel);
    return row;
}

void MemoryPage::addProcessRows(QVBoxLayout* v, QWidget* table, WorkCategory group, const std::string& item) {
    // An item such as the system's may gather hundreds of processes: the largest, then a count of the rest.
    std::vector<const ProcessRow*> rows;
    for (const ProcessRow& row : monitor_.processes().processes)
        if (row.kind.group == group && row.kind.item == item) rows.push_back(&row);
    // An unread footprint sorts as 0, towards the end, and equal ones keep the monitor's order.
    // This order is worked out afresh at each rebuild; the hold on groups and items does not cover
    // processes.
    std::stable_sort(rows.begin(), rows.end(), [](const ProcessRow* a, const ProcessRow* b) {
        return a->footprint.value_or(0) > b->footprint.value_or(0);
    });
    // One above the limit is still listed, so the closing line stands for at least two: 9
    // processes give 9 rows, while 10 give 8 rows and a line for the other 2.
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
        h->addWidget(statusCell(cell({}, "secondaryText", 0, row)));
        v->addWidget(row);
        namedRows_.push_back(row);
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
    h->addWidget(statusCell(cell({}, "secondaryText", 0, more)));
    v->addWidget(more);
}

} // namespace tolvane
