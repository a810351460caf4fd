// The processes page: table, footer, tool-bar search and context menu.
#include "running/ProcessesPage.hpp"

#include "base/Format.hpp"
#include "monitor/Monitor.hpp"
#include "running/ProcessTableModel.hpp"
#include "running/ProcessTableView.hpp"
#include "services/QtText.hpp"
#include "processes/ProcessGuard.hpp"
#include "processes/ProcessIdentity.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/TableColumns.hpp"
#include "widgets/Theme.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <utility>

#include <unistd.h>

namespace tolvane {

namespace {

// A footer text in a named colour of the theme, tinted again when the
// appearance changes (a style sheet colour stays as it was when set, and
// QColor::name() drops the alpha of the text colours).
class FooterLabel final : public QLabel {
  public:
    FooterLabel(const char* colourName, QWidget* parent) : QLabel(parent), colourName_(colourName) { tint(); }
    void setColourName(const char* colourName) {
        colourName_ = colourName;
        tint();
    }

  protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if ((event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) && !tinting_)
            tint();
    }

  private:
    void tint() {
        tinting_ = true;
        QPalette p = palette();
        p.setColor(QPalette::WindowText, Theme::colour(colourName_));
        setPalette(p);
        tinting_ = false;
    }
    const char* colourName_;
    bool tinting_ = false;
};

void setColourName(QLabel* label, const char* colourName) {
    static_cast<FooterLabel*>(label)->setColourName(colourName);
}

} // namespace

ProcessesPage::ProcessesPage(Monitor& monitor, QWidget* parent) : QWidget(parent), monitor_(monitor) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(searchBar());
    layout->addWidget(processTable(), 1);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    layout->addWidget(divider);
    layout->addWidget(footer());
    // The table comes before the search in the focus chain: a window that
    // opens on this page gives the table the keys, and no cursor blinks in
    // the search field until the user goes there.
    setTabOrder(table_, search_);
    holdUnderPointer();
    connectSignals();
    reload();
}

QToolBar* ProcessesPage::searchBar() {
    // The search sits in the page's own tool bar: one across the window would
    // push the sidebar down on this page only.
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName("processesToolBar");
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    auto* spacer = new QWidget(toolBar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar_->addWidget(spacer);
    search_ = new QLineEdit(toolBar_);
    search_->setObjectName("processSearch");
    search_->setPlaceholderText(QCoreApplication::translate("Tolvane", "Tên, nhóm hoặc PID"));
    search_->setClearButtonEnabled(true);
    search_->setMinimumWidth(220);
    search_->addAction(Symbol::icon("magnifyingglass", Theme::colour("secondaryText"), 14), QLineEdit::LeadingPosition);
    toolBar_->addWidget(search_);
    return toolBar_;
}

QTableView* ProcessesPage::processTable() {
    model_ = new ProcessTableModel(this);
    table_ = new ProcessTableView([this] { dropHidden(); }, this);
    table_->setObjectName("processTable");
    table_->setModel(model_);
    static_cast<ProcessTableView*>(table_)->repaintOnlyShiftedRows();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setAlternatingRowColors(false);
    table_->setShowGrid(false);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setWordWrap(false);
    table_->setIconSize(QSize(16, 16));
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(24);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = table_->horizontalHeader();
    // The name takes the spare width; the numbers are never cut.
    new TableColumns(table_, ProcessTableModel::name, {ProcessTableModel::group});
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    table_->setSortingEnabled(true);
    header->setSortIndicator(ProcessTableModel::ram, Qt::DescendingOrder);
    note_ = new QLabel(table_->viewport());
    note_->setObjectName("processesNote");
    note_->setAlignment(Qt::AlignCenter);
    note_->setWordWrap(true);
    note_->setForegroundRole(QPalette::PlaceholderText);
    table_->viewport()->installEventFilter(this);
    return table_;
}

QWidget* ProcessesPage::footer() {
    auto* footer = new QWidget(this);
    footer->setObjectName("processFooter");
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    lock_ = new QLabel(footer);
    lock_->setObjectName("footerLock");
    lock_->setPixmap(Symbol::icon("lock.fill", Theme::colour("orange"), 14).pixmap(14, 14));
    message_ = new FooterLabel("secondaryText", footer);
    message_->setObjectName("footerMessage");
    skipped_ = new FooterLabel("orange", footer);
    skipped_->setObjectName("footerSkipped");
    quit_ = new QPushButton(footer);
    quit_->setObjectName("quitButton");
    quit_->setDefault(true);
    for (QLabel* label : {message_, skipped_}) label->setFont(Theme::font(Theme::TextStyle::callout));
    // The texts wrap rather than push the button out of a narrow window.
    for (QLabel* label : {message_, skipped_}) label->setWordWrap(true);
    row->addWidget(lock_);
    row->addWidget(message_, 1);
    row->addWidget(skipped_, 1);
    row->addWidget(quit_);
    return footer;
}

void ProcessesPage::holdUnderPointer() {
    // The pointer over the page holds the row order (it comes to a row from
    // the search field, the header or the footer as well as from another
    // row); it catches up a moment after the pointer leaves.
    clock_.start();
    pointerHold_ = new PointerHold(this);
    pointerHold_->setBusy([this] { return menu_ && menu_->isVisible(); });
    connect(pointerHold_, &PointerHold::heldChanged, this, &ProcessesPage::hold);
}

void ProcessesPage::connectSignals() {
    connect(quit_, &QPushButton::clicked, this, [this] { requestQuit(selection_); });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                if (restoring_) return;
                // Deltas, so that selected rows a search hides stay selected.
                for (const QModelIndex& index : deselected.indexes())
                    if (index.column() == 0) selection_.erase(model_->rows()[size_t(index.row())].id);
                for (const QModelIndex& index : selected.indexes())
                    if (index.column() == 0) selection_.insert(model_->rows()[size_t(index.row())].id);
                updateFooter();
            });
    // A sort starts the rows afresh; keep the selection.
    connect(table_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this] {
        restoreSelection();
        updateFooter();
    });
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_->setSearch(text);
        restoreSelection();
        updateNote();
        updateFooter(); // the count of selected rows the search hides
    });
    connect(table_, &QTableView::customContextMenuRequested, this, &ProcessesPage::openMenu);
    // The empty-state line follows the rows, whatever changed them.
    connect(model_, &QAbstractItemModel::modelReset, this, &ProcessesPage::updateNote);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &ProcessesPage::updateNote);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &ProcessesPage::updateNote);
    connect(&monitor_, &Monitor::processesChanged, this, &ProcessesPage::reload);
    connect(&monitor_, &Monitor::actionStatesChanged, this, &ProcessesPage::dropQuit);
}

ProcessesPage::~ProcessesPage() {
    if (menu_) delete menu_.data();
}

bool ProcessesPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_->viewport() && event->type() == QEvent::Resize)
        note_->setGeometry(table_->viewport()->rect().adjusted(16, 16, -16, -16));
    if (watched == table_->viewport() && swallowPress(event)) return true;
    return QWidget::eventFilter(watched, event);
}

std::vector<ProcessesPage::Band> ProcessesPage::inView() const {
    std::vector<Band> bands;
    const int height = table_->viewport()->height();
    for (int r = std::max(table_->rowAt(0), 0); r < model_->rowCount(); ++r) {
        const int top = table_->rowViewportPosition(r);
        if (top >= height) break;
        bands.push_back({top, top + table_->rowHeight(r), model_->rows()[size_t(r)].id});
    }
    return bands;
}

void ProcessesPage::noteChanged(const std::vector<Band>& before) {
    const qint64 now = clock_.elapsed();
    std::erase_if(changed_, [&](const Changed& c) { return now - c.at >= changedLately; });
    if (before.empty()) return; // there was no row to aim at
    for (const Band& band : inView()) {
        // The process drawn before at the middle of the band.
        const int middle = (band.top + band.bottom) / 2;
        const auto was = std::find_if(before.begin(), before.end(),
                                      [&](const Band& b) { return b.top <= middle && middle < b.bottom; });
        if (was == before.end() || was->id != band.id) changed_.push_back({band.top, band.bottom, now});
    }
}

bool ProcessesPage::changedUnder(QPoint at) {
    const qint64 now = clock_.elapsed();
    std::erase_if(changed_, [&](const Changed& c) { return now - c.at >= changedLately; });
    return std::any_of(changed_.begin(), changed_.end(),
                       [&](const Changed& c) { return c.top <= at.y() && at.y() < c.bottom; });
}

bool ProcessesPage::swallowPress(QEvent* event) {
    // A press on a row that just changed under the pointer was aimed at the
    // process shown there before: it selects nothing, and opens no menu. A
    // plain click leaves nothing selected, so that a quick "Quit" has nothing
    // to quit; Ctrl and Shift leave the selection as it was.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        swallowing_ = changedUnder(mouse->position().toPoint());
        if (swallowing_ && mouse->button() == Qt::LeftButton &&
            !(mouse->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)))
            setSelection({});
        return swallowing_;
    }
    case QEvent::MouseMove:
    case QEvent::ContextMenu: return swallowing_;
    case QEvent::MouseButtonRelease: return std::exchange(swallowing_, false);
    default: return false;
    }
}

void ProcessesPage::hold(bool held) {
    if (held == model_->held()) return;
    const std::vector<Band> before = inView();
    const int scroll = table_->verticalScrollBar()->value();
    {
        // Rows the model drops take their selection with them; ours is by process.
        const QScopedValueRollback<bool> keep(restoring_, true);
        model_->setHeld(held);
    }
    restoreSelection();
    table_->verticalScrollBar()->setValue(scroll);
    noteChanged(before);
    updateFooter();
}

void ProcessesPage::reload() {
    const auto& rows = monitor_.processes().processes;
    // A process that ended leaves the selection; a refresh changes nothing else in it.
    std::unordered_set<std::string_view> alive;
    for (const ProcessRow& row : rows) alive.insert(row.id);
    std::erase_if(selection_, [&](const std::string& id) { return !alive.count(id); });
    const std::vector<Band> before = inView();
    const int scroll = table_->verticalScrollBar()->value();
    {
        const QScopedValueRollback<bool> keep(restoring_, true);
        model_->setRows(rows);
    }
    restoreSelection();
    table_->verticalScrollBar()->setValue(scroll);
    noteChanged(before);
    updateNote();
    updateFooter();
    if (menu_ && menu_->isVisible()) fillMenu(menu_, menuIDs_);
}

void ProcessesPage::updateNote() {
    // It only ever says why the table is empty: rows always hide it.
    const QString text =
        model_->rowCount() > 0                          ? QString()
        : monitor_.processes().timestamp == distantPast ? QCoreApplication::translate("Tolvane", "Đang đọc…")
        : !model_->search().isEmpty()
            ? QCoreApplication::translate("Tolvane", "Không có tiến trình nào khớp “%1”.").arg(model_->search())
            : QCoreApplication::translate("Tolvane", "Không có tiến trình nào.");
    note_->setText(text);
    note_->setVisible(!text.isEmpty());
}

void ProcessesPage::dropHidden() {
    // Rows of ended processes cannot be selected: they go too.
    std::unordered_set<std::string_view> shown;
    for (size_t i = 0; i < model_->rows().size(); ++i)
        if (!model_->ended(int(i))) shown.insert(model_->rows()[i].id);
    if (std::erase_if(selection_, [&](const std::string& id) { return !shown.count(id); }) > 0) updateFooter();
}

void ProcessesPage::dropQuit() {
    bool dropped = false;
    for (auto it = handed_.begin(); it != handed_.end();) {
        const auto state = monitor_.actionStates().find(it->first);
        // A state from an earlier quit of the same candidate is not this one's.
        if (state != monitor_.actionStates().end() && state->second == ActionState::quitting)
            it->second.quitting = true;
        if (!it->second.quitting || state == monitor_.actionStates().end() || state->second == ActionState::quitting) {
            ++it;
            continue;
        }
        if (state->second == ActionState::quit) {
            dropped = selection_.erase(it->second.row) > 0 || dropped;
            if (beforeMenu_) beforeMenu_->erase(it->second.row);
            model_->setEnded(it->second.row);
        }
        it = handed_.erase(it);
    }
    if (dropped) {
        restoreSelection();
        updateFooter();
    }
}

void ProcessesPage::setSelection(std::set<std::string> ids) {
    selection_ = std::move(ids);
    restoreSelection();
    updateFooter();
}

void ProcessesPage::restoreSelection() {
    restoring_ = true;
    QItemSelection wanted;
    const int last = model_->columnCount() - 1;
    for (size_t i = 0; i < model_->rows().size(); ++i)
        if (selection_.count(model_->rows()[i].id))
            wanted.select(model_->index(int(i), 0), model_->index(int(i), last));
    table_->selectionModel()->select(wanted, QItemSelectionModel::ClearAndSelect);
    restoring_ = false;
}

std::vector<ProcessRow> ProcessesPage::chosen(const std::set<std::string>& ids) const {
    std::vector<ProcessRow> rows;
    for (const ProcessRow& row : monitor_.processes().processes)
        if (ids.count(row.id)) rows.push_back(row);
    return rows;
}

QString ProcessesPage::label(const ProcessRow& row) {
    return QCoreApplication::translate("Tolvane", "%1 (PID %2)").arg(QString::fromStdString(row.name)).arg(row.pid);
}

bool ProcessesPage::canStop(const ProcessRow& row) {
    return ProcessIdentity(row.pid, row.startDate, row.startTicks).canStop(uint32_t(::getuid()), int32_t(::getpid()));
}

bool ProcessesPage::hasEnded(const ProcessRow& row) {
    const auto live = ProcessIdentity::read(row.pid);
    return !live || !sameStart(ProcessIdentity(row.pid, row.startDate, row.startTicks), live->first);
}

void ProcessesPage::updateFooter() {
    const std::vector<ProcessRow> rows = chosen(selection_);
    std::vector<const ProcessRow*> stoppable;
    uint64_t bytes = 0;
    for (const ProcessRow& row : rows)
        if (canStop(row)) {
            stoppable.push_back(&row);
            bytes += row.footprint.value_or(0);
        }
    std::unordered_set<std::string_view> shown;
    for (const ProcessRow& row : model_->rows()) shown.insert(row.id);
    const auto hidden =
        std::count_if(rows.begin(), rows.end(), [&](const ProcessRow& r) { return !shown.count(r.id); });
    const int c = int(rows.size());
    const int q = int(stoppable.size());
    // One process that cannot be quit because it has ended: no lock, it is nobody's guard.
    const bool ended = c == 1 && q == 0 && hasEnded(rows.front());
    lock_->setVisible(c > 0 && q == 0 && !ended);
    QStringList notes;
    if (q > 0 && q < c) notes << QCoreApplication::translate("Tolvane", "%n mục bị bỏ qua", nullptr, c - q);
    if (hidden > 0)
        notes << (model_->search().isEmpty()
                      ? QCoreApplication::translate("Tolvane", "%n mục đã chọn không hiện trong bảng", nullptr,
                                                    int(hidden))
                      : QCoreApplication::translate("Tolvane", "%n mục đang ẩn theo tìm kiếm", nullptr, int(hidden)));
    skipped_->setText(notes.join(" · "));
    skipped_->setVisible(!notes.isEmpty());
    QStringList names;
    for (const ProcessRow* row : stoppable) names << label(*row);
    if (q == 1) {
        message_->setText(keepSizesTogether(QCoreApplication::translate("Tolvane", "Đã chọn %1 · %2")
                                                .arg(names.front(), QString::fromStdString(Format::bytes(bytes, 1)))));
        setColourName(message_, "secondaryText");
    } else if (q > 1) {
        // The first few by name; the button's tooltip has them all.
        QString some = QStringList(names.mid(0, 3)).join(", ");
        if (q > 3) some += QStringLiteral(", …");
        message_->setText(
            keepSizesTogether(QCoreApplication::translate("Tolvane", "Đã chọn %n tiến trình · %1: %2", nullptr, q)
                                  .arg(QString::fromStdString(Format::bytes(bytes, 1)), some)));
        setColourName(message_, "secondaryText");
    } else if (c == 1) {
        const auto reason = ended ? std::nullopt : ProcessGuard::reason(rows.front(), int32_t(::getpid()));
        message_->setText(ended    ? QCoreApplication::translate("Tolvane", "Tiến trình này đã kết thúc.")
                          : reason ? QString::fromStdString(*reason)
                                   : QCoreApplication::translate("Tolvane", "Không thể thoát"));
        setColourName(message_, "orange");
    } else if (c > 1) {
        message_->setText(
            QCoreApplication::translate("Tolvane", "Không có tiến trình nào thoát được trong mục đã chọn."));
        setColourName(message_, "orange");
    } else {
        message_->setText(QCoreApplication::translate(
            "Tolvane", "Chọn dòng (giữ Ctrl để chọn nhiều) hoặc chuột phải để thoát tiến trình của bạn."));
        setColourName(message_, "secondaryText");
    }
    if (q == 1)
        quit_->setText(
            QCoreApplication::translate("Tolvane", "Thoát %1…").arg(QString::fromStdString(stoppable.front()->name)));
    else if (q > 1) quit_->setText(QCoreApplication::translate("Tolvane", "Thoát %n tiến trình…", nullptr, q));
    else quit_->setText(QCoreApplication::translate("Tolvane", "Thoát…"));
    quit_->setToolTip(names.join('\n'));
    quit_->setEnabled(q > 0);
}

void ProcessesPage::requestQuit(const std::set<std::string>& ids) {
    std::vector<QuitCandidate> candidates;
    bool ended = false;
    for (const ProcessRow& row : chosen(ids)) {
        if (canStop(row)) {
            candidates.push_back(monitor_.candidates(row));
            handed_[candidates.back().id] = {row.id};
        } else if (hasEnded(row)) {
            // Ended since the last reading: its row greys now, and the footer says so.
            model_->setEnded(row.id);
            ended = true;
        }
    }
    if (ended) {
        restoreSelection();
        updateFooter();
    }
    if (candidates.empty()) return;
    monitor_.setPendingConfirmation(std::move(candidates));
}

void ProcessesPage::fillMenu(QMenu* menu, const std::set<std::string>& ids) {
    menu->clear();
    const std::vector<ProcessRow> rows = chosen(ids);
    std::vector<const ProcessRow*> stoppable;
    for (const ProcessRow& row : rows)
        if (canStop(row)) stoppable.push_back(&row);
    const QString title =
        stoppable.size() == 1
            ? QCoreApplication::translate("Tolvane", "Thoát %1…").arg(QString::fromStdString(stoppable.front()->name))
            : QCoreApplication::translate("Tolvane", "Thoát %n tiến trình…", nullptr, int(stoppable.size()));
    QAction* quit = menu->addAction(title);
    quit->setObjectName("menuQuit");
    quit->setEnabled(!stoppable.empty());
    connect(quit, &QAction::triggered, this, [this, ids] { requestQuit(ids); });
    if (stoppable.empty() && ids.size() == 1 && !rows.empty()) {
        if (const auto reason = ProcessGuard::reason(rows.front(), int32_t(::getpid()))) {
            QAction* why = menu->addAction(QString::fromStdString(*reason));
            why->setObjectName("menuReason");
            why->setEnabled(false);
        }
    }
}

QMenu* ProcessesPage::menuFor(std::set<std::string> ids) {
    if (menu_) delete menu_.data();
    menu_ = new QMenu(this);
    menu_->setObjectName("processMenu");
    menuIDs_ = std::move(ids);
    fillMenu(menu_, menuIDs_);
    return menu_;
}

void ProcessesPage::giveBackSelection() {
    if (!beforeMenu_) return;
    std::set<std::string> earlier = std::move(*beforeMenu_);
    beforeMenu_.reset();
    // Processes that ended while the menu was open stay out.
    std::unordered_set<std::string_view> alive;
    for (const ProcessRow& row : monitor_.processes().processes) alive.insert(row.id);
    std::erase_if(earlier, [&](const std::string& id) { return !alive.count(id); });
    setSelection(std::move(earlier));
}

void ProcessesPage::openMenu(const QPoint& at) {
    const QModelIndex index = table_->indexAt(at);
    // A process that has ended offers nothing.
    if (!index.isValid() || model_->ended(index.row())) return;
    if (menu_) delete menu_.data();
    giveBackSelection(); // an earlier menu's, if its closing did not
    const std::string id = model_->rows()[size_t(index.row())].id;
    const bool selected = selection_.count(id) > 0;
    QMenu* menu = menuFor(selected ? selection_ : std::set<std::string>{id});
    if (!selected) {
        // The row the menu concerns shows selected while it is open; the
        // earlier selection comes back when it closes. An action has taken
        // its rows by then.
        beforeMenu_ = selection_;
        setSelection({id});
    }
    // The rows stay in place while the menu is open, and a moment after it closes.
    pointerHold_->hold();
    connect(menu, &QMenu::aboutToHide, this, [this] {
        giveBackSelection();
        pointerHold_->letGo();
    });
    menu->popup(table_->viewport()->mapToGlobal(at));
}

} // namespace tolvane
