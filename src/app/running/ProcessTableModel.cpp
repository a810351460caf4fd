// The processes table's rows: filter, stable sort and the 400-row cap.
#include "running/ProcessTableModel.hpp"

#include "base/Format.hpp"
#include "processes/ProcessClassifier.hpp"
#include "widgets/CategoryColours.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/Theme.hpp"

#include <QCollator>
#include <QCoreApplication>
#include <QFontDatabase>

#include <algorithm>
#include <numeric>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace tolvane {

namespace {

// Keeps a filtered, sorted and capped copy of the latest process rows and tells attached views
// what changed in it. Each reading lands in all_, and shown() derives the visible list from it.
// replace() turns shown_ into that list by removing, then moving, then inserting rows, while
// updateInPlace() refreshes values and leaves every row where it is during a hold. A search or a
// sort goes through refresh(), a full reset. shown_ and ended_ are parallel, so each step that
// adds, drops or moves rows does it to both between the same begin and end calls.
QString categoryName(WorkCategory group) { return QString::fromStdString(WorkCategories::name(group)); }

} // namespace

ProcessTableModel::ProcessTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// The item is added only where it says more than the category. This text is also the sort key of
// the group column, so rows sort as they read.
QString ProcessTableModel::groupName(const ProcessRow& row) {
    const QString category = categoryName(row.kind.group);
    if (row.kind.group == WorkCategory::other || row.kind.item == ItemName::system()) return category;
    return category + " · " + QString::fromStdString(row.kind.item);
}

// A PID has to match whole: "12" finds PID 12 but not 123, unless that row's name or category
// contains "12". The item part of the group text is not searched.
bool ProcessTableModel::matches(const ProcessRow& row, const QString& search) {
    if (search.isEmpty()) return true;
    return QString::fromStdString(row.name).contains(search, Qt::CaseInsensitive) ||
           categoryName(row.kind.group).contains(search, Qt::CaseInsensitive) || QString::number(row.pid) == search;
}

std::vector<ProcessRow> ProcessTableModel::shown(const std::vector<ProcessRow>& rows, const QString& search,
                                                 Column column, Qt::SortOrder order) {
    std::vector<ProcessRow> kept;
    for (const ProcessRow& row : rows)
        if (matches(row, search)) kept.push_back(row);
    // Made only for the columns of text: a collator is costly to open.
    std::optional<QCollator> collator;
    if (column == name || column == group) {
        collator.emplace();
        // Digits compare as numbers, so "worker 2" comes before "worker 10".
        collator->setNumericMode(true);
        collator->setCaseSensitivity(Qt::CaseInsensitive);
    }
    // -1, 0, 1 in ascending order of the column's key.
    auto compare = [&](const ProcessRow& a, const ProcessRow& b) -> int {
        // The collator is dereferenced only in the two cases it was made for; a new text column
        // has to be added to the condition above as well.
        switch (column) {
        case name: return collator->compare(QString::fromStdString(a.name), QString::fromStdString(b.name));
        case group: return collator->compare(groupName(a), groupName(b));
        // An unknown footprint counts as 0 and so sorts with the smallest, though its cell reads
        // "-".
        case ram: return ramSort(a) < ramSort(b) ? -1 : ramSort(a) > ramSort(b) ? 1 : 0;
        case cpu: return a.cpu < b.cpu ? -1 : a.cpu > b.cpu ? 1 : 0;
        default: return pidSort(a) < pidSort(b) ? -1 : pidSort(a) > pidSort(b) ? 1 : 0;
        }
    };
    // Reversal flips the comparison, not the result, so equal rows keep snapshot order.
    const int sign = order == Qt::AscendingOrder ? 1 : -1;
    std::stable_sort(kept.begin(), kept.end(),
                     [&](const ProcessRow& a, const ProcessRow& b) { return sign * compare(a, b) < 0; });
    if (kept.size() > size_t(cap)) kept.resize(cap);
    return kept;
}

// The reset makes views drop their selection and indices, so whoever keeps a selection must
// restore it afterwards. Ended marks are cleared too, as the rows come straight from all_.
void ProcessTableModel::refresh() {
    beginResetModel();
    shown_ = shown(all_, search_, column_, order_);
    ended_.assign(shown_.size(), false);
    stale_ = false;
    endResetModel();
}

// Raw values are compared first, so amounts are formatted only when they differ, and a difference
// that formatting hides sets no bit.
uint8_t ProcessTableModel::differingCells(const ProcessRow& a, const ProcessRow& b) {
    const auto amount = [](const ProcessRow& row) { return row.footprint ? Format::bytes(*row.footprint, 1) : "-"; };
    uint8_t cells = 0;
    // The name cell also carries the category's icon, so a new category marks both cells: bits 1
    // and 2, a mask of 3.
    if (a.name != b.name || a.kind.group != b.kind.group) cells |= 1 << name;
    if (a.kind.group != b.kind.group || a.kind.item != b.kind.item) cells |= 1 << group;
    if (a.footprint != b.footprint && amount(a) != amount(b)) cells |= 1 << ram;
    if (a.cpu != b.cpu && Format::number(a.cpu, 1) != Format::number(b.cpu, 1)) cells |= 1 << cpu;
    if (a.pid != b.pid) cells |= 1 << pid;
    return cells;
}

// Call it once shown_ holds the new values, since views answer by reading data(). A mask of 12 (4
// + 8) signals the ram and cpu cells.
void ProcessTableModel::changed(const std::vector<uint8_t>& cells) {
    // One signal per cell: a view repaints a single cell's rectangle, but the
    // whole of itself for a range.
    for (size_t r = 0; r < cells.size(); ++r)
        for (int c = 0; c < columnCount_; ++c)
            if (cells[r] & (1 << c)) Q_EMIT dataChanged(index(int(r), c), index(int(r), c));
}

// `gone` has one flag per row of shown_ as it is on entry. With flags 0 1 1 0 1, row 4 goes first,
// then rows 1 to 2 in one signal.
void ProcessTableModel::removeGone(const std::vector<bool>& gone) {
    // From the bottom up, one signal per run, so that the indices above stay valid.
    for (size_t end = shown_.size(); end > 0;) {
        if (!gone[end - 1]) {
            --end;
            continue;
        }
        size_t first = end - 1;
        while (first > 0 && gone[first - 1]) --first;
        beginRemoveRows({}, int(first), int(end) - 1);
        shown_.erase(shown_.begin() + long(first), shown_.begin() + long(end));
        ended_.erase(ended_.begin() + long(first), ended_.begin() + long(end));
        endRemoveRows();
        end = first;
    }
}

// `from` and `to` must differ, as Qt refuses a move that changes nothing. In A B C D, moving 0 to
// 2 gives B C A D, and Qt is told destination 3.
void ProcessTableModel::moveRow(std::vector<size_t>& rank, size_t from, size_t to) {
    // `to` is where the row goes in the list without it, as QAbstractItemModel::beginMoveRows counts past it.
    const size_t destination = to > from ? to + 1 : to;
    beginMoveRows({}, int(from), int(from), {}, int(destination));
    auto move = [&](auto& list) {
        if (from < to)
            std::rotate(list.begin() + long(from), list.begin() + long(from) + 1, list.begin() + long(to) + 1);
        else std::rotate(list.begin() + long(to), list.begin() + long(from), list.begin() + long(from) + 1);
    };
    // All three lists turn alike, so rank[i] still belongs to shown_[i] at the next move.
    move(shown_);
    move(ended_);
    move(rank);
    endMoveRows();
}

void ProcessTableModel::reorder(std::vector<size_t> rank) {
    // The rows of the longest run already in order stay; each other row moves,
    // in the order of its new place, to just after the row that precedes it there.
    const size_t n = rank.size();
    // tails[k] is the row with the lowest rank that ends a rising run of k + 1 rows; before[i] is
    // the row ahead of i in its run, or n for none. For ranks 2 0 1 3 the run kept is 0 1 3, and
    // only the row of rank 2 moves, from place 0 to 2.
    std::vector<size_t> tails, before(n, n);
    for (size_t i = 0; i < n; ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), i,
                                         [&](size_t row, size_t value) { return rank[row] < rank[value]; });
        if (at != tails.begin()) before[i] = *(at - 1);
        if (at == tails.end()) tails.push_back(i);
        else *at = i;
    }
    // Kept by rank because positions shift with each move while a row's rank does not.
    std::vector<bool> settled(n, false); // by rank
    for (size_t i = tails.empty() ? n : tails.back(); i < n; i = before[i]) settled[rank[i]] = true;
    // Going up by rank means that every rank below r is settled when r is placed.
    for (size_t r = 0; r < n; ++r) {
        if (settled[r]) continue;
        const size_t from = size_t(std::find(rank.begin(), rank.end(), r) - rank.begin());
        // The settled row of the highest rank below r, if any.
        size_t to = 0;
        // Settled rows are already in order, so the last match is the one with the highest rank.
        for (size_t i = 0; i < n; ++i)
            if (rank[i] < r && settled[rank[i]]) to = i + 1;
        // `to` was counted with the row still in the list; taking it out from above shifts the
        // target up by one.
        if (to > from) --to;
        if (to != from) moveRow(rank, from, to);
        settled[r] = true;
    }
}

// Removing and moving come first, so that the rows left form a subsequence of `next` and the new
// ones only fill gaps. The steps count on ids being unique within a reading.
void ProcessTableModel::replace() {
    std::vector<ProcessRow> next = shown(all_, search_, column_, order_);
    // The keys view the ids inside `next`, which must stay untouched while the map is in use.
    std::unordered_map<std::string_view, size_t> place;
    for (size_t i = 0; i < next.size(); ++i) place.emplace(next[i].id, i);
    std::vector<bool> gone(shown_.size());
    for (size_t i = 0; i < shown_.size(); ++i) gone[i] = !place.count(shown_[i].id);
    removeGone(gone);
    // The rank of each row left among the rows it is shown with again.
    std::vector<size_t> kept;
    // at() finds every id here, because removeGone() has just dropped the rows that are not in
    // `next`.
    for (const ProcessRow& row : shown_) kept.push_back(place.at(row.id));
    // Places in `next` have gaps where new rows will go; ranks close them. Places 7 2 5 become
    // ranks 2 0 1.
    std::vector<size_t> rank(kept.size());
    std::vector<size_t> order(kept.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return kept[a] < kept[b]; });
    for (size_t r = 0; r < order.size(); ++r) rank[order[r]] = r;
    reorder(std::move(rank));
    // The rows left are now in the new order: the new ones go in between.
    for (size_t i = 0; i < next.size();) {
        if (i < shown_.size() && shown_[i].id == next[i].id) {
            ++i;
            continue;
        }
        // Takes the whole run of new rows up to the next one already shown. With A D shown and A B
        // C D wanted, rows 1 to 2 go in with one signal.
        size_t end = i;
        while (end < next.size() && (i >= shown_.size() || next[end].id != shown_[i].id)) ++end;
        beginInsertRows({}, int(i), int(end) - 1);
        shown_.insert(shown_.begin() + long(i), next.begin() + long(i), next.begin() + long(end));
        ended_.insert(ended_.begin() + long(i), end - i, false);
        endInsertRows();
        i = end;
    }
    std::vector<uint8_t> cells(next.size(), 0);
    // Both lists now have the same ids in the same order. A row that was marked ended is signalled
    // whole, since its colour and tooltip change even if its texts do not.
    for (size_t i = 0; i < next.size(); ++i) cells[i] = ended_[i] ? allCells : differingCells(shown_[i], next[i]);
    shown_ = std::move(next);
    ended_.assign(shown_.size(), false);
    stale_ = false;
    changed(cells);
}

void ProcessTableModel::updateInPlace() {
    std::unordered_map<std::string_view, const ProcessRow*> byID;
    for (const ProcessRow& row : all_) byID.emplace(row.id, &row);
    std::vector<uint8_t> cells(shown_.size(), 0);
    for (size_t i = 0; i < shown_.size(); ++i) {
        const auto found = byID.find(shown_[i].id);
        if (found == byID.end()) {
            // The row is dimmed once; later readings without it change nothing more.
            cells[i] = ended_[i] ? 0 : allCells;
            ended_[i] = true;
        } else {
            cells[i] = differingCells(shown_[i], *found->second);
            // An ended mark set earlier stays, even if this reading still has the process;
            // replace() or refresh() clears it.
            shown_[i] = *found->second;
        }
    }
    // New processes and the new order are not shown yet, so the end of the hold has to call
    // replace().
    stale_ = true;
    changed(cells);
}

void ProcessTableModel::setRows(std::vector<ProcessRow> rows) {
    all_ = std::move(rows);
    if (held_ && !shown_.empty()) updateInPlace();
    else replace();
}

void ProcessTableModel::setHeld(bool held) {
    if (held == held_) return;
    held_ = held;
    if (!held_ && stale_) replace();
}

bool ProcessTableModel::ended(int row) const { return row >= 0 && size_t(row) < ended_.size() && ended_[size_t(row)]; }

// Leaves all_ and stale_ alone, so the row keeps its place and the end of a hold does not by
// itself reorder the table.
void ProcessTableModel::setEnded(const std::string& id) {
    const int row = rowOf(id);
    if (row < 0 || ended_[size_t(row)]) return;
    ended_[size_t(row)] = true;
    std::vector<uint8_t> cells(shown_.size(), 0);
    cells[size_t(row)] = allCells;
    changed(cells);
}

void ProcessTableModel::setSearch(const QString& search) {
    if (search == search_) return;
    search_ = search;
    refresh();
}

void ProcessTableModel::sort(int column, Qt::SortOrder order) {
    // A column of -1, Qt's way to say no sorting, becomes the name column.
    column_ = Column(std::clamp(column, 0, int(pid)));
    order_ = order;
    refresh();
}

int ProcessTableModel::rowOf(const std::string& id) const {
    for (size_t i = 0; i < shown_.size(); ++i)
        if (shown_[i].id == id) return int(i);
    return -1;
}

int ProcessTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(shown_.size()); }

int ProcessTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnCount_; }

QVariant ProcessTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(shown_.size())) return {};
    const ProcessRow& row = shown_[size_t(index.row())];
    const int column = index.column();
    const bool gone = ended_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case name: return QString::fromStdString(row.name);
        case group: return groupName(row);
        case ram: return row.footprint ? QString::fromStdString(Format::bytes(*row.footprint, 1)) : QString("-");
        case cpu: return QString::fromStdString(Format::number(row.cpu, 1) + Format::percentSign());
        default: return QString::number(row.pid);
        }
    case Qt::DecorationRole:
        if (column == name)
            return Symbol::icon(std::string(WorkCategories::symbol(row.kind.group)),
                                CategoryColours::colour(row.kind.group), 16);
        return {};
    case Qt::ForegroundRole:
        // Tested first so that an ended row is dimmed across all columns, group and pid included.
        if (gone) return Theme::colour("tertiaryText");
        if (column == group || column == pid) return Theme::colour("secondaryText");
        return {};
    case Qt::ToolTipRole:
        if (gone) return QCoreApplication::translate("Tolvane", "Tiến trình này đã kết thúc.");
        return {};
    case Qt::TextAlignmentRole:
        // Relies on the enum's order: ram and the columns after it hold numbers.
        if (column >= ram) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::UserRole: return QString::fromStdString(row.id);
    default: return {};
    }
}

// Without flags a view can neither select nor enable an ended row; ProcessTableView tests the
// enabled flag to ignore presses on it.
Qt::ItemFlags ProcessTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || ended(index.row())) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QVariant ProcessTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // A first click on a size sorts the largest first; names and pids start ascending.
    if (role == Qt::InitialSortOrderRole)
        return int(section == ram || section == cpu ? Qt::DescendingOrder : Qt::AscendingOrder);
    if (role != Qt::DisplayRole) return {};
    switch (section) {
    case name: return QCoreApplication::translate("Tolvane", "Tên");
    case group: return QCoreApplication::translate("Tolvane", "Nhóm");
    case ram: return QString("RAM");
    case cpu: return QString("CPU");
    case pid: return QString("PID");
    default: return {};
    }
}

} // namespace tolvane
