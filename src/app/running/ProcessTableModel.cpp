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
#include <optional>
#include <string_view>
#include <unordered_map>

namespace tolvane {

namespace {

QString categoryName(WorkCategory group) { return QString::fromStdString(WorkCategories::name(group)); }

} // namespace

ProcessTableModel::ProcessTableModel(QObject* parent) : QAbstractTableModel(parent) {}

QString ProcessTableModel::groupName(const ProcessRow& row) {
    const QString category = categoryName(row.kind.group);
    if (row.kind.group == WorkCategory::other || row.kind.item == ItemName::system()) return category;
    return category + " · " + QString::fromStdString(row.kind.item);
}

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
        collator->setNumericMode(true);
        collator->setCaseSensitivity(Qt::CaseInsensitive);
    }
    // -1, 0, 1 in ascending order of the column's key.
    auto compare = [&](const ProcessRow& a, const ProcessRow& b) -> int {
        switch (column) {
        case name: return collator->compare(QString::fromStdString(a.name), QString::fromStdString(b.name));
        case group: return collator->compare(groupName(a), groupName(b));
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

void ProcessTableModel::refresh() {
    beginResetModel();
    shown_ = shown(all_, search_, column_, order_);
    ended_.assign(shown_.size(), false);
    stale_ = false;
    endResetModel();
}

bool ProcessTableModel::sameCells(const ProcessRow& a, const ProcessRow& b) {
    const auto ram = [](const ProcessRow& row) { return row.footprint ? Format::bytes(*row.footprint, 1) : "-"; };
    return a.id == b.id && a.pid == b.pid && a.name == b.name && a.kind.group == b.kind.group &&
           a.kind.item == b.kind.item && (a.footprint == b.footprint || ram(a) == ram(b)) &&
           (a.cpu == b.cpu || Format::number(a.cpu, 1) == Format::number(b.cpu, 1));
}

void ProcessTableModel::changed(const std::vector<bool>& rows) {
    for (size_t first = 0; first < rows.size();) {
        if (!rows[first]) {
            ++first;
            continue;
        }
        size_t last = first;
        while (last + 1 < rows.size() && rows[last + 1]) ++last;
        Q_EMIT dataChanged(index(int(first), 0), index(int(last), columnCount_ - 1));
        first = last + 1;
    }
}

void ProcessTableModel::replace() {
    std::vector<ProcessRow> next = shown(all_, search_, column_, order_);
    const size_t before = shown_.size(), after = next.size();
    if (after < before) {
        beginRemoveRows({}, int(after), int(before) - 1);
        shown_.resize(after);
        ended_.resize(after);
        endRemoveRows();
    }
    std::vector<bool> differs(std::min(before, after), false);
    for (size_t i = 0; i < differs.size(); ++i) differs[i] = ended_[i] || !sameCells(shown_[i], next[i]);
    if (after > before) beginInsertRows({}, int(before), int(after) - 1);
    shown_ = std::move(next);
    ended_.assign(after, false);
    if (after > before) endInsertRows();
    stale_ = false;
    changed(differs);
}

void ProcessTableModel::updateInPlace() {
    std::unordered_map<std::string_view, const ProcessRow*> byID;
    for (const ProcessRow& row : all_) byID.emplace(row.id, &row);
    std::vector<bool> differs(shown_.size(), false);
    for (size_t i = 0; i < shown_.size(); ++i) {
        const auto found = byID.find(shown_[i].id);
        if (found == byID.end()) {
            differs[i] = !ended_[i];
            ended_[i] = true;
        } else {
            differs[i] = !sameCells(shown_[i], *found->second);
            shown_[i] = *found->second;
        }
    }
    stale_ = true;
    changed(differs);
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

void ProcessTableModel::setEnded(const std::string& id) {
    const int row = rowOf(id);
    if (row < 0 || ended_[size_t(row)]) return;
    ended_[size_t(row)] = true;
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount_ - 1));
}

void ProcessTableModel::setSearch(const QString& search) {
    if (search == search_) return;
    search_ = search;
    refresh();
}

void ProcessTableModel::sort(int column, Qt::SortOrder order) {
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
        if (gone) return Theme::colour("tertiaryText");
        if (column == group || column == pid) return Theme::colour("secondaryText");
        return {};
    case Qt::ToolTipRole:
        if (gone) return QCoreApplication::translate("Tolvane", "Tiến trình này đã kết thúc.");
        return {};
    case Qt::TextAlignmentRole:
        if (column >= ram) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::UserRole: return QString::fromStdString(row.id);
    default: return {};
    }
}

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
