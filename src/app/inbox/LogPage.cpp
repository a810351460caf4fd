// The action-log page's table, empty state, footer and reveal action.
#include "inbox/LogPage.hpp"
#include "services/DropText.hpp"
#include "services/QtText.hpp"

#include "base/Format.hpp"
#include "services/RevealInFileManager.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/TableColumns.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TintedLabel.hpp"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFrame>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QLocale>
#include <QPushButton>
#include <QStackedLayout>
#include <QTableWidget>
#include <QShowEvent>
#include <QTimeZone>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace tolvane {

namespace {

QString bytesText(uint64_t n) { return QString::fromStdString(Format::bytes(n, 1)); }

QWidget* emptyState(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName("logEmpty");
    auto* column = new QVBoxLayout(box);
    column->setSpacing(6);
    column->addStretch(1);
    auto* icon = new QLabel(box);
    icon->setObjectName("logEmptyIcon");
    const int size = QFontMetrics(Theme::font(Theme::TextStyle::largeTitle)).height();
    icon->setPixmap(
        Symbol::pixmap("clock.arrow.circlepath", Theme::colour("tertiaryText"), size, box->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* title = new TintedLabel(QCoreApplication::translate("Tolvane", "Chưa có hành động nào"),
                                  Theme::TextStyle::body, "primaryText", box);
    title->setObjectName("logEmptyTitle");
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* detail =
        new TintedLabel(QCoreApplication::translate(
                            "Tolvane", "Kết quả đóng app, dừng tiến trình và thay đổi kết nối MCP được ghi ở đây."),
                        Theme::TextStyle::callout, "secondaryText", box);
    detail->setObjectName("logEmptyDetail");
    detail->setAlignment(Qt::AlignCenter);
    detail->setWordWrap(true);
    column->addWidget(detail);
    column->addStretch(1);
    return box;
}

// The result cell: the outcome, then the measured change when there is one.
QWidget* resultCell(const LogEntry& entry) {
    auto* cell = new QWidget;
    cell->setObjectName("logResult");
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(2);
    auto* outcome = new ElidedLabel(ActionLog::shownOutcome(entry), Theme::TextStyle::body,
                                    LogPage::isSuccess(entry.outcome) ? "green" : "secondaryText", cell);
    outcome->setObjectName("logOutcome");
    column->addWidget(outcome);
    if (entry.measured) {
        auto* measured =
            new ElidedLabel(DropText::both(*entry.measured), Theme::TextStyle::callout, "secondaryText", cell);
        measured->setObjectName("logMeasured");
        column->addWidget(measured);
    }
    return cell;
}

} // namespace

LogPage::LogPage(QString logFile, QWidget* parent)
    : LogPage(
          std::move(logFile), [](const QString& log) { return ActionLog::read(shownEntries, log); }, parent) {}

LogPage::LogPage(QString logFile, Reader reader, QWidget* parent)
    : QWidget(parent), file_(std::move(logFile)), reader_(std::move(reader)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName("logToolbar");
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    revealAction_ = toolbar_->addAction(Symbol::icon("doc.text.magnifyingglass", Theme::colour("primaryText"), 16),
                                        QCoreApplication::translate("Tolvane", "Hiện tệp nhật ký"));
    revealAction_->setObjectName("revealLogAction");
    connect(revealAction_, &QAction::triggered, this, &LogPage::reveal);
    outer->addWidget(toolbar_);
    // As on the disk and background pages: a reveal nothing could show says so.
    auto* revealError = new QLabel(RevealInFileManager::failureText(), this);
    revealError->setObjectName("revealError");
    revealError->setWordWrap(true);
    revealError->setContentsMargins(16, 6, 16, 6);
    revealError->setFont(Theme::font(Theme::TextStyle::callout));
    revealError->setStyleSheet(QString("color: %1;").arg(Theme::colour("red").name()));
    revealError->hide();
    outer->addWidget(revealError);

    auto* body = new QWidget(this);
    stack_ = new QStackedLayout(body);
    empty_ = emptyState(body);
    stack_->addWidget(empty_);

    list_ = new QWidget(body);
    list_->setObjectName("logList");
    auto* column = new QVBoxLayout(list_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    table_ = new QTableWidget(0, 5, list_);
    table_->setObjectName("logTable");
    table_->setHorizontalHeaderLabels(
        {QCoreApplication::translate("Tolvane", "Thời điểm"), QCoreApplication::translate("Tolvane", "Hành động"),
         QCoreApplication::translate("Tolvane", "Đối tượng"), QCoreApplication::translate("Tolvane", "RAM (ước tính)"),
         QCoreApplication::translate("Tolvane", "Kết quả")});
    table_->verticalHeader()->hide();
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setAlternatingRowColors(false);
    table_->setSortingEnabled(false);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setShowGrid(false);
    table_->setFrameShape(QFrame::NoFrame);
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The target takes the spare width; the time and the amount are never cut.
    columns_ = new TableColumns(table_, 2, {1, 4});
    column->addWidget(table_, 1);

    auto* divider = new QFrame(list_);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet("color: palette(mid);");
    column->addWidget(divider);

    auto* footer = new QWidget(list_);
    footer->setObjectName("logFooter");
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 10, 16, 10);
    auto* path = new TintedLabel(QCoreApplication::translate("Tolvane", "Tệp nhật ký: %1").arg(abbreviated(file_)),
                                 Theme::TextStyle::callout, "secondaryText", footer);
    path->setObjectName("logFooterPath");
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    path->setToolTip(file_);
    row->addWidget(path, 1);
    auto* button = new QPushButton(QCoreApplication::translate("Tolvane", "Hiện trong trình quản lý tệp"), footer);
    button->setObjectName("revealLogButton");
    connect(button, &QPushButton::clicked, this, &LogPage::reveal);
    row->addWidget(button);
    column->addWidget(footer);
    stack_->addWidget(list_);

    outer->addWidget(body, 1);
    stack_->setCurrentWidget(empty_);
}

QString LogPage::time(TimePoint date) { return shortStamp(date); }

QString LogPage::signedBytes(int64_t n) {
    if (n >= 0) return bytesText(uint64_t(n));
    return "-" + bytesText(uint64_t(0) - uint64_t(n));
}

bool LogPage::isSuccess(const QString& outcome) {
    return outcome.startsWith(QStringLiteral("Đã")) || outcome == QStringLiteral("Xong") ||
           outcome == QStringLiteral("Nhả chỗ xong, không dừng tiến trình");
}

QString LogPage::abbreviated(const QString& path) {
    const QString home = QDir::homePath();
    if (path == home) return "~";
    if (path.startsWith(home + '/')) return "~" + path.mid(home.size());
    return path;
}

void LogPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && revealAction_)
        revealAction_->setIcon(Symbol::icon("doc.text.magnifyingglass", Theme::colour("primaryText"), 16));
}

void LogPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) reload();
}

void LogPage::reload() {
    const int read = ++reads_;
    auto* watcher = new QFutureWatcher<std::vector<LogEntry>>(this);
    connect(watcher, &QFutureWatcher<std::vector<LogEntry>>::finished, this, [this, watcher, read] {
        watcher->deleteLater();
        if (read != reads_) return;
        items_ = watcher->result();
        fill();
    });
    watcher->setFuture(QtConcurrent::run([reader = reader_, log = file_] { return reader(log); }));
}

void LogPage::fill() {
    table_->clearContents();
    table_->setRowCount(int(items_.size()));
    // The app's fonts draw digits at one width already.
    const QFont digits = Theme::font(Theme::TextStyle::body);
    for (int r = 0; r < int(items_.size()); ++r) {
        const LogEntry& entry = items_[size_t(r)];
        auto* when = new QTableWidgetItem(time(entry.timestamp));
        when->setFont(digits);
        table_->setItem(r, 0, when);
        table_->setItem(r, 1, new QTableWidgetItem(ActionLog::shownAction(entry)));
        const QString shownTarget = ActionLog::shownTarget(entry);
        auto* target = new QTableWidgetItem(shownTarget);
        target->setToolTip(shownTarget);
        table_->setItem(r, 2, target);
        auto* freed = new QTableWidgetItem(bytesText(entry.freed));
        freed->setFont(digits);
        table_->setItem(r, 3, freed);
        table_->setCellWidget(r, 4, resultCell(entry));
        table_->setRowHeight(r, entry.measured ? 46 : 28);
    }
    columns_->fit();
    stack_->setCurrentWidget(items_.empty() ? empty_ : list_);
}

void LogPage::reveal() {
    QPointer<LogPage> self(this);
    revealInFileManager(file_, [self](bool shown) {
        if (auto* error = self ? self->findChild<QLabel*>("revealError") : nullptr) error->setVisible(!shown);
    });
}

} // namespace tolvane
