// The quit confirmation sheet's rows, wording, estimate and confirm action.
#include "freeram/QuitConfirmation.hpp"
#include "services/NameApart.hpp"
#include "services/QtText.hpp"

#include "base/Format.hpp"
#include "freeram/CandidateRow.hpp"
#include "freeram/FreeRAMModel.hpp"
#include "widgets/CandidateIcon.hpp"
#include "widgets/Sheet.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TickBox.hpp"
#include "widgets/TintedLabel.hpp"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tolvane {

bool QuitConfirmation::allProcesses(const std::vector<QuitCandidate>& items) {
    return std::all_of(items.begin(), items.end(), [](const QuitCandidate& c) { return c.isProcess(); });
}

QString QuitConfirmation::title(int count, bool allProcesses) {
    return allProcesses ? QCoreApplication::translate("Tolvane", "Dừng %n mục?", nullptr, count)
                        : QCoreApplication::translate("Tolvane", "Thoát %n mục?", nullptr, count);
}

QString QuitConfirmation::explanation(uint64_t bytes, bool allProcesses) {
    const QString size = q(Format::bytes(bytes));
    return allProcesses
               ? QCoreApplication::translate(
                     "Tolvane", "Bộ nhớ các mục này đang giữ: khoảng %1 (ước tính). App gửi tín hiệu yêu cầu dừng "
                                "(SIGTERM); tiến trình có thể chưa dừng.")
                     .arg(size)
               : QCoreApplication::translate(
                     "Tolvane", "Bộ nhớ các app này đang giữ: khoảng %1 (ước tính). App có thể hỏi lưu trước khi đóng.")
                     .arg(size);
}

QString QuitConfirmation::confirmText(bool allProcesses) {
    return allProcesses ? QCoreApplication::translate("Tolvane", "Dừng mục đã chọn")
                        : QCoreApplication::translate("Tolvane", "Thoát mục đã chọn");
}

std::vector<QuitCandidate> QuitConfirmation::toEnd(const std::vector<QuitCandidate>& items,
                                                   const std::set<std::string>& selection) {
    std::vector<QuitCandidate> out;
    for (const auto& c : items)
        if (selection.count(c.id) && !c.blockedReason) out.push_back(c);
    return out;
}

namespace {

bool shareAProcess(const std::vector<ProcessIdentity>& a, const std::vector<ProcessIdentity>& b) {
    return std::any_of(a.begin(), a.end(), [&](const ProcessIdentity& x) {
        return std::any_of(b.begin(), b.end(), [&](const ProcessIdentity& y) { return sameStart(x, y); });
    });
}

} // namespace

std::set<std::string> QuitConfirmation::kept(const std::vector<QuitCandidate>& items,
                                             const std::set<std::string>& keptIDs,
                                             const std::vector<QuitCandidate>& candidates) {
    std::vector<std::vector<ProcessIdentity>> keptProcesses;
    for (const auto& c : candidates)
        if (keptIDs.count(c.id)) keptProcesses.push_back(c.quitMethod.identities());
    std::set<std::string> out;
    for (const auto& item : items) {
        const auto mine = item.quitMethod.identities();
        if (keptIDs.count(item.id) || std::any_of(keptProcesses.begin(), keptProcesses.end(),
                                                  [&](const auto& theirs) { return shareAProcess(mine, theirs); }))
            out.insert(item.id);
    }
    return out;
}

std::map<std::string, FreeRAMModel::Distinction> QuitConfirmation::apart(const std::vector<QuitCandidate>& items,
                                                                         const std::vector<QuitCandidate>& others) {
    // A name shared with a candidate left unticked is as ambiguous as one shared in the list.
    std::vector<QuitCandidate> all = items;
    for (const auto& c : others)
        if (std::none_of(items.begin(), items.end(), [&](const QuitCandidate& i) { return i.id == c.id; }))
            all.push_back(c);
    auto out = FreeRAMModel::distinctions(all);
    std::erase_if(out, [&](const auto& found) {
        return std::none_of(items.begin(), items.end(), [&](const QuitCandidate& i) { return i.id == found.first; });
    });
    return out;
}

QuitConfirmation::QuitConfirmation(Monitor& monitor, std::vector<QuitCandidate> items, QWidget* parent)
    : QWidget(parent), monitor_(monitor), items_(std::move(items)), apart_(apart(items_, monitor_.candidates())),
      kept_(kept(items_, monitor_.keptIDs(), monitor_.candidates())) {
    setObjectName("quitConfirmation");
    // What the user keeps is never ticked for them, whichever page asks.
    for (const auto& c : items_)
        if (!c.blockedReason && !kept_.count(c.id)) selection_.insert(c.id);
    setFixedWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    title_ = new QLabel(this);
    title_->setObjectName("quitTitle");
    title_->setFont(Theme::font(Theme::TextStyle::headline));
    layout->addWidget(title_);
    explanation_ = new TintedLabel({}, Theme::TextStyle::callout, "secondaryText", this);
    explanation_->setObjectName("quitEstimate");
    explanation_->setWordWrap(true);
    layout->addWidget(explanation_);
    layout->addWidget(itemList());
    layout->addLayout(buttonRow());
    recheck();
    refresh();
    // An item may end while the user reads: looked at again with each reading.
    connect(&monitor_, &Monitor::systemChanged, this, [this] {
        if (recheck()) refresh();
    });
    connect(&monitor_, &Monitor::processesChanged, this, [this] {
        if (recheck()) refresh();
    });
}

QWidget* QuitConfirmation::itemList() {
    // Rows scroll inside a frame of their own so the buttons stay in view.
    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(8);
    for (const auto& c : items_) rowsLayout->addWidget(itemRow(c, rows));
    list_ = new QScrollArea(this);
    list_->setObjectName("quitItems");
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setWidget(rows);
    // The sheet's face shows through. Not by a style sheet: the rows' labels
    // would keep the palette of the appearance they were made in.
    list_->viewport()->setAutoFillBackground(false);
    rows->setAutoFillBackground(false);
    // The rows' height at the sheet's inner width, wrapped notes included.
    const int inner = 420 - 40;
    const int wanted = rows->hasHeightForWidth() ? rows->heightForWidth(inner) : rows->sizeHint().height();
    listWanted_ = std::max(wanted, rows->sizeHint().height());
    return list_;
}

QWidget* QuitConfirmation::itemRow(const QuitCandidate& c, QWidget* rows) {
    auto* row = new QWidget(rows);
    row->setObjectName("quitItem");
    row->setProperty("candidateId", q(c.id));
    row->setToolTip(c.blockedReason ? q(*c.blockedReason) : QString());
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto* check = new TickBox(row);
    check->setObjectName("quitItemCheck");
    check->setProperty("candidateId", q(c.id));
    check->setChecked(selection_.count(c.id));
    check->setEnabled(!c.blockedReason);
    h->addWidget(check);
    h->addWidget(new CandidateIcon(c, 26, row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    const auto found = apart_.find(c.id);
    auto* name = new QLabel(
        found == apart_.end() ? q(c.name) : NameApart::joined(q(c.name), CandidateRow::apart(found->second)), row);
    name->setObjectName("quitItemName");
    name->setEnabled(!c.blockedReason);
    name->setWordWrap(true); // a long command line must not widen the sheet
    texts->addWidget(name);
    auto* line = c.isFrontmost
                     ? new TintedLabel(QCoreApplication::translate("Tolvane", "Đang dùng. Hãy lưu việc đang làm."),
                                       Theme::TextStyle::callout, "orange", row)
                     : new TintedLabel(q(c.note), Theme::TextStyle::callout, "secondaryText", row);
    line->setObjectName("quitItemLine");
    // Wraps: the rows' width is fixed by the sheet, so the height follows it.
    line->setWordWrap(true);
    line->setMinimumWidth(0);
    texts->addWidget(line);
    h->addLayout(texts, 1);
    if (kept_.count(c.id)) h->addWidget(keptMark(row));
    auto* size = new TintedLabel(q(Format::bytes(c.footprint)), Theme::TextStyle::body, "secondaryText", row);
    h->addWidget(size);
    rows_[c.id] = {row, check, name, texts, line};
    const std::string id = c.id;
    connect(check, &QCheckBox::toggled, this, [this, id](bool on) {
        if (on) selection_.insert(id);
        else selection_.erase(id);
        refresh();
    });
    return row;
}

QWidget* QuitConfirmation::keptMark(QWidget* row) {
    QWidget* mark = CandidateRow::keptMark(row);
    mark->setObjectName("quitItemKept");
    mark->setToolTip(QCoreApplication::translate("Tolvane", "Không gợi ý đóng, không chọn sẵn"));
    return mark;
}

bool QuitConfirmation::recheck() {
    bool ticked = false;
    for (const auto& c : items_) {
        if (ended_.count(c.id) || !monitor_.hasEnded(c)) continue;
        ended_.insert(c.id);
        ticked = selection_.count(c.id) || ticked;
        showEnded(rows_.at(c.id));
    }
    return ticked;
}

void QuitConfirmation::showEnded(RowParts& parts) {
    const QString text = QCoreApplication::translate("Tolvane", "Tiến trình này đã kết thúc.");
    parts.row->setProperty("ended", true);
    parts.row->setToolTip(text);
    parts.check->setChecked(false); // leaves the selection through its toggled signal
    parts.check->setEnabled(false);
    parts.name->setEnabled(false);
    auto* ended = new TintedLabel(text, Theme::TextStyle::callout, "orange", parts.row);
    ended->setObjectName("quitItemEnded");
    ended->setWordWrap(true);
    parts.texts->replaceWidget(parts.line, ended);
    parts.line->hide();
    ended->show(); // made after the row was shown
    parts.line = ended;
}

QHBoxLayout* QuitConfirmation::buttonRow() {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QCoreApplication::translate("Tolvane", "Huỷ"), this);
    cancel->setObjectName("quitCancel");
    cancel->setAutoDefault(false);
    // Escape only while the focus is in this sheet: another sheet open over
    // or under it keeps its own Escape, and neither is left ambiguous.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, cancel, &QPushButton::click);
    connect(cancel, &QPushButton::clicked, this, [this] { monitor_.setPendingConfirmation(std::nullopt); });
    buttons->addWidget(cancel);
    confirm_ = new QPushButton(confirmText(allProcesses(items_)), this);
    confirm_->setObjectName("quitConfirm");
    confirm_->setAutoDefault(false);
    connect(confirm_, &QPushButton::clicked, this, &QuitConfirmation::confirm);
    buttons->addWidget(confirm_);
    return buttons;
}

void QuitConfirmation::fitList() {
    // Never taller than most of the screen, even in a window taller than it.
    const QScreen* screen = QGuiApplication::primaryScreen();
    int room = screen ? int(screen->availableGeometry().height() * 0.6) : 480;
    if (host_) {
        // The sheet keeps its margin above and below the panel; the list gives
        // way so that the buttons stay in view instead of the whole sheet scrolling.
        const QMargins m = layout()->contentsMargins();
        const int others = m.top() + m.bottom() + 3 * layout()->spacing() + title_->sizeHint().height() +
                           explanation_->heightForWidth(width() - m.left() - m.right()) + confirm_->sizeHint().height();
        room = std::min(room, host_->height() - 2 * Sheet::margin - others);
    }
    // About two rows at least: a window too short even for that scrolls the sheet as a whole.
    const int least = std::min(listWanted_, 6 * list_->fontMetrics().lineSpacing());
    const int height = std::max(std::min(listWanted_, room), least);
    if (list_->minimumHeight() != height || list_->maximumHeight() != height) list_->setFixedHeight(height);
}

void QuitConfirmation::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* host = window() == this ? nullptr : window();
    if (host != host_) {
        if (host_) host_->removeEventFilter(this);
        host_ = host;
        if (host_) host_->installEventFilter(this);
    }
    fitList();
}

bool QuitConfirmation::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && event->type() == QEvent::Resize) fitList();
    return QWidget::eventFilter(watched, event);
}

void QuitConfirmation::refresh() {
    const bool processes = allProcesses(items_);
    title_->setText(title(int(selection_.size()), processes));
    uint64_t estimate = 0;
    for (const auto& c : items_)
        if (selection_.count(c.id)) estimate += c.footprint;
    explanation_->setText(explanation(estimate, processes));
    confirm_->setEnabled(!selection_.empty());
    // The estimate may take another line.
    fitList();
}

void QuitConfirmation::confirm() {
    // What ended since the sheet last looked is shown, not quietly dropped:
    // the user confirms what is left.
    if (recheck()) {
        refresh();
        return;
    }
    const auto list = toEnd(items_, selection_);
    // The log tells each item apart as this sheet did.
    std::map<std::string, NameApart::Apart> targets;
    for (const auto& c : list)
        if (const auto found = apart_.find(c.id); found != apart_.end())
            targets[c.id] = {found->second.pid, found->second.processes};
    Monitor& monitor = monitor_; // this sheet may be closed by the next line
    monitor.setPendingConfirmation(std::nullopt);
    monitor.quitAll(list, targets);
}

} // namespace tolvane
