// The disk page: disk card, scan row, the catalog's three groups and the
// closing line; rebuilt whenever the Monitor publishes a size or a scan state.
#include "machine/DiskPage.hpp"
#include "services/QtText.hpp"
#include "services/RevealInFileManager.hpp"

#include "base/Format.hpp"
#include "base/Time.hpp"
#include "monitor/Monitor.hpp"
#include "services/Settings.hpp"
#include "widgets/AccentChoice.hpp"
#include "widgets/Card.hpp"
#include "widgets/SectionTitle.hpp"
#include "widgets/Spinner.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/Theme.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace tolvane {

namespace {

// Builds the page afresh from the Monitor's disk figures, levels and scan state. Monitor signals
// and palette changes all lead to scheduleReload(), which merges them into one reload() on a later
// turn of the event loop; that takes down the old sections and adds the new ones in order. The
// first show starts a scan if the Monitor has no scan time yet, the scan button starts further
// ones, and their results come back only through the signals. revealFailed_ is kept in the page so
// that its message outlasts the rebuild.
QLabel* secondary(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(Theme::font(Theme::TextStyle::callout));
    l->setStyleSheet(QString("color: %1;").arg(Theme::colour("secondaryText").name()));
    return l;
}

} // namespace

DiskPage::DiskPage(Monitor& monitor, QWidget* parent) : PageContainer(parent), monitor_(monitor) {
    // The braced list compiles only while these signals share one signature, as its element type
    // is deduced from all of them; a signal with other parameters needs a connect of its own.
    for (auto signal : {&Monitor::diskChanged, &Monitor::scanningDiskChanged, &Monitor::lastDiskScanChanged,
                        &Monitor::systemChanged, &Monitor::levelsChanged})
        connect(&monitor_, signal, this, &DiskPage::scheduleReload);
    // Direct, not scheduled, so the page has its sections as soon as it is constructed.
    reload();
}

void DiskPage::changeEvent(QEvent* event) {
    PageContainer::changeEvent(event);
    // The colours are set on each widget when it is built.
    if (event->type() == QEvent::PaletteChange) scheduleReload();
}

// Later, never inside a signal of a widget the rebuild deletes (the scan
// button's press starts the scan, whose state change rebuilds the row).
void DiskPage::scheduleReload() {
    // Several signals in a row, say a size and a scan state, end in a single rebuild.
    if (reloadPending_) return;
    reloadPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so that a request made while it runs is queued and not
        // swallowed.
        reloadPending_ = false;
        reload();
    });
}

void DiskPage::showEvent(QShowEvent* event) {
    PageContainer::showEvent(event);
    // Asks at most once in the page's life. If a scan time is already known at the first show,
    // those figures are used and no scan starts; asked_ is set either way, so later shows leave
    // scanning to the button.
    if (!asked_ && !monitor_.lastDiskScan()) monitor_.scanDisk();
    asked_ = true;
}

// Filters into copies, so the sort below leaves the caller's list in its own order.
std::vector<DiskItem> DiskPage::group(const std::vector<DiskItem>& items, DiskItem::Kind kind) {
    std::vector<DiskItem> kept;
    for (const DiskItem& item : items)
        if (item.kind == kind) kept.push_back(item);
    // Sizes of 5, none, 9 and 0 come out as 9, 5, none, 0: the absent size and the 0 compare
    // equal, and only a stable sort keeps such a pair in the order it had.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const DiskItem& a, const DiskItem& b) { return a.bytes.value_or(0) > b.bytes.value_or(0); });
    return kept;
}

// A running scan outranks an earlier stamp, so a rescan reads as scanning although the last time
// is known.
QString DiskPage::status(bool scanning, std::optional<double> lastScan) {
    if (scanning) return QCoreApplication::translate("Tolvane", "Đang quét…");
    if (lastScan) return QCoreApplication::translate("Tolvane", "Quét lúc %1").arg(shortStamp(*lastScan));
    return QCoreApplication::translate("Tolvane", "Chưa quét");
}

void DiskPage::reload() {
    while (QLayoutItem* item = sections()->takeAt(0)) {
        // Hidden at once, so the old widgets don't show beside the new ones, but freed later by
        // the event loop, which lets a handler still running on one of them finish. Deleting the
        // layout item does not delete its widget.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    addSection(diskCard());
    addSection(scanRow());
    // Stands right below the scan row, and is gone after the rebuild that follows a successful
    // reveal.
    if (revealFailed_) {
        auto* error = new QLabel(RevealInFileManager::failureText());
        error->setObjectName("revealError");
        error->setWordWrap(true);
        error->setFont(Theme::font(Theme::TextStyle::callout));
        error->setStyleSheet(QString("color: %1;").arg(Theme::colour("red").name()));
        addSection(error);
    }
    // A kind without items still gets its title, note and an empty card, so the three groups keep
    // their places on the page.
    addSection(groupSection(DiskItem::Kind::safe, QCoreApplication::translate("Tolvane", "Cache có thể tạo lại"),
                            QCoreApplication::translate(
                                "Tolvane",
                                "Thường tạo lại hoặc tải lại được; lần chạy sau có thể lâu hơn. Nên đóng công cụ liên "
                                "quan trước khi tự dọn.")));
    addSection(groupSection(DiskItem::Kind::review, QCoreApplication::translate("Tolvane", "Cần xem kỹ"),
                            QCoreApplication::translate("Tolvane", "Có thể chứa dữ liệu còn dùng. Bạn tự quyết.")));
    addSection(groupSection(
        DiskItem::Kind::inApp, QCoreApplication::translate("Tolvane", "Dữ liệu cần tự xem"),
        QCoreApplication::translate("Tolvane", "Dọn trong app tương ứng; thư mục Tải về xem bằng trình quản lý tệp.")));
    auto* closing = secondary(QCoreApplication::translate("Tolvane", "App chỉ đo dung lượng. Không xoá gì."), nullptr);
    closing->setObjectName("diskClosing");
    addSection(closing);
    // Shown now, not when the layout gets round to it, so a grab right after the rebuild sees them.
    for (int i = 0; i < sections()->count(); ++i)
        if (QWidget* w = sections()->itemAt(i)->widget()) w->show();
}

QWidget* DiskPage::diskCard() {
    auto* card = new Card(16);
    card->setObjectName("diskCard");
    card->layout()->setSpacing(6);
    // There are no figures before the first system reading. This early return also guards the
    // dereference below; systemChanged later brings the full card.
    if (!monitor_.system()) {
        card->layout()->addWidget(new SectionTitle(QCoreApplication::translate("Tolvane", "Ổ hệ thống"), {}, card));
        auto* reading = secondary(QCoreApplication::translate("Tolvane", "Đang đọc…"), card);
        reading->setObjectName("diskReading");
        card->layout()->addWidget(reading);
        return card;
    }
    const Disk& disk = monitor_.system()->disk;
    card->layout()->addWidget(new SectionTitle(QCoreApplication::translate("Tolvane", "Ổ hệ thống"),
                                               QCoreApplication::translate("Tolvane", "Trống %1 / %2")
                                                   .arg(q(Format::bytes(disk.free, 0)))
                                                   .arg(q(Format::bytes(disk.total, 0))),
                                               card));
    const double used = disk.fullRatio();
    auto* bar = new QProgressBar(card);
    bar->setObjectName("diskBar");
    bar->setRange(0, 1000);
    // The bar counts in thousandths, and adding 0.5 rounds to the nearest: 0.4567 becomes 456.7,
    // then 457.2, and is cut to 457. The clamp matters because QProgressBar ignores a value
    // outside its range.
    bar->setValue(int(std::clamp(used, 0.0, 1.0) * 1000 + 0.5));
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    // The map may hold no entry for the disk; that counts as ok.
    const auto level = monitor_.levels().find(Metric::disk);
    const Level diskLevel = level == monitor_.levels().end() ? Level::ok : level->second;
    // Only a warning or a critical level takes the bar's colour over; otherwise it follows the
    // accent chosen in the settings.
    const QColor tint = diskLevel == Level::critical ? Theme::colour("red")
                        : diskLevel == Level::warning
                            ? Theme::colour("orange")
                            : AccentChoices::tones(AccentChoices::current(monitor_.settings())).second;
    // Kept as a property too, since the style sheet holds the colour only as part of its text.
    bar->setProperty("tint", tint);
    bar->setStyleSheet(QString("QProgressBar { border: none; border-radius: 4px; background: rgba(128,128,128,0.2); }"
                               " QProgressBar::chunk { border-radius: 4px; background: %1; }")
                           .arg(tint.name()));
    card->layout()->addWidget(bar);
    auto* usedLabel =
        secondary(QCoreApplication::translate("Tolvane", "Đã dùng %1").arg(q(Format::percent(used))), card);
    usedLabel->setObjectName("diskUsed");
    card->layout()->addWidget(usedLabel);
    if (disk.reserved > 0) {
        // Otherwise free ÷ total above would not match the share in use.
        auto* reserved = secondary(QCoreApplication::translate("Tolvane", "%1 dành riêng cho quản trị hệ thống, không "
                                                                          "tính vào đã dùng hay còn trống.")
                                       .arg(q(Format::bytes(disk.reserved, 0))),
                                   card);
        reserved->setObjectName("diskReserved");
        reserved->setWordWrap(true);
        card->layout()->addWidget(reserved);
    }
    return card;
}

QWidget* DiskPage::scanRow() {
    auto* row = new QWidget;
    row->setObjectName("scanRow");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Read once, so that the status text, the spinner and the button agree with each other.
    const bool scanning = monitor_.scanningDisk();
    auto* text = secondary(status(scanning, monitor_.lastDiskScan()), row);
    text->setObjectName("scanStatus");
    layout->addWidget(text);
    layout->addStretch(1);
    if (scanning) {
        auto* spinner = new Spinner(14, row);
        spinner->setObjectName("scanSpinner");
        layout->addWidget(spinner);
    }
    // The wording depends on an earlier scan time, not on the running scan: during the very first
    // scan the button still has its first label, though disabled.
    auto* button = new QPushButton(monitor_.lastDiskScan() ? QCoreApplication::translate("Tolvane", "Quét lại")
                                                           : QCoreApplication::translate("Tolvane", "Quét"),
                                   row);
    button->setObjectName("scanButton");
    // A second press during a scan is ruled out here; the rebuild after the scan state changes
    // enables the button again.
    button->setEnabled(!scanning);
    connect(button, &QPushButton::clicked, this, [this] { monitor_.scanDisk(); });
    layout->addWidget(button);
    return row;
}

QWidget* DiskPage::groupSection(DiskItem::Kind kind, const QString& title, const QString& note) {
    const std::vector<DiskItem> items = group(monitor_.disk(), kind);
    uint64_t total = 0;
    // Unmeasured items add nothing: 300, none and 200 give 500. A total of 0 leaves the title's
    // right side empty instead of showing a zero, which would look like a measured result before
    // the first scan.
    for (const DiskItem& item : items) total += item.bytes.value_or(0);
    auto* section = new QWidget;
    section->setObjectName("diskGroup");
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SectionTitle(
        title,
        total > 0 ? QCoreApplication::translate("Tolvane", "Tổng %1").arg(q(Format::bytes(total, 1))) : QString(),
        section));
    // The column's own spacing is 0, so the gaps around the note are set one by one.
    column->addSpacing(2);
    auto* noteLabel = secondary(note, section);
    noteLabel->setWordWrap(true);
    column->addWidget(noteLabel);
    column->addSpacing(8);
    auto* card = new Card(0, section);
    card->layout()->setSpacing(0);
    for (size_t i = 0; i < items.size(); ++i) {
        // No line above the first row or below the last one, as the card's edge closes the list
        // there.
        if (i > 0) {
            auto* divider = new QFrame(card);
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Plain);
            divider->setForegroundRole(QPalette::Mid);
            card->layout()->addWidget(divider);
        }
        card->layout()->addWidget(itemRow(items[i], card));
    }
    column->addWidget(card);
    return section;
}

QWidget* DiskPage::itemRow(const DiskItem& item, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName("diskItem");
    row->setProperty("path", q(item.path));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(new QLabel(q(item.name), row));
    auto* note = secondary(q(item.note), row);
    note->setWordWrap(true);
    texts->addWidget(note);
    // The stretch gives the texts all spare width, which keeps the size and the button at the
    // right edge.
    layout->addLayout(texts, 1);
    QString sizeText;
    bool dim = true;
    // The order of the cases matters. A known size is shown even during a rescan; a missing one is
    // told apart as being measured now, not measured yet, or measured without a result.
    if (item.bytes) {
        sizeText = q(Format::bytes(*item.bytes, 1));
        // Sizes under one MB are dimmed like the missing ones, so the larger folders stand out;
        // exactly one MB is not dimmed.
        dim = *item.bytes < Format::bytesPerMB;
    } else if (monitor_.scanningDisk()) {
        sizeText = QString("…");
    } else if (!monitor_.lastDiskScan()) {
        sizeText = QCoreApplication::translate("Tolvane", "Chưa đo");
    } else {
        sizeText = QCoreApplication::translate("Tolvane", "Không có hoặc không đọc được");
    }
    auto* size = new QLabel(sizeText, row);
    size->setObjectName("diskSize");
    // The bare ellipsis stands for a size still being measured; the tooltip says so.
    if (!item.bytes && monitor_.scanningDisk()) size->setToolTip(QCoreApplication::translate("Tolvane", "Đang quét…"));
    size->setProperty("secondary", dim);
    size->setStyleSheet(QString("color: %1;").arg(Theme::colour(dim ? "secondaryText" : "primaryText").name()));
    layout->addWidget(size);
    auto* reveal = new QToolButton(row);
    reveal->setObjectName("revealButton");
    reveal->setAutoRaise(true);
    reveal->setIcon(Symbol::icon("magnifyingglass", Theme::colour("secondaryText"), 14));
    reveal->setToolTip(QCoreApplication::translate("Tolvane", "Hiện trong trình quản lý tệp"));
    reveal->setAccessibleName(
        QCoreApplication::translate("Tolvane", "Hiện %1 trong trình quản lý tệp").arg(q(item.name)));
    // An item without a size may be absent or unreadable, so there may be nothing to show. A
    // measured size of 0 still enables the button, as the test is for a value, not for its amount.
    reveal->setEnabled(item.bytes.has_value());
    // Copied for the lambda below: item refers into a vector local to groupSection(), which is
    // gone by the time of a click.
    const QString path = q(item.path);
    connect(reveal, &QToolButton::clicked, this, [this, path] {
        // The answer may arrive after the page has been destroyed; the guarded pointer is null
        // then and the callback returns.
        QPointer<DiskPage> self(this);
        revealInFileManager(path, [self](bool shown) {
            // Goes on only when the outcome differs from the one shown. A first failure compares
            // false == true and sets the flag; a second one compares true == true and returns
            // without a rebuild.
            if (!self || self->revealFailed_ == !shown) return;
            self->revealFailed_ = !shown;
            // Deferred, since the callback may run while the click of this very button is still
            // being handled.
            self->scheduleReload();
        });
    });
    layout->addWidget(reveal);
    return row;
}

} // namespace tolvane
