// OverdueSlotsView: rows rebuilt on every change of Monitor::overdueSlots;
// the confirmation is a window-modal message box whose "Nhả chỗ" calls
// Monitor::releaseOverdue with the slot it shows.
#include "settings/OverdueSlotsView.hpp"

#include "hub/HubRecords.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TintedLabel.hpp"

#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvane {

namespace {

// Turns the monitor's list of overdue slots into rows and turns a confirmed click into a release.
// The constructor subscribes to the change signal and then fills the rows itself; from then on
// rebuild() replaces all of them on each signal. A row's button leads to ask(), and only the
// accept button of its box reaches the monitor. Handlers carry their own copy of the slot, because
// both the list and the row may be gone by the time the user answers.
QString joined(const std::vector<std::string>& jobs) {
    QStringList list;
    for (const auto& j : jobs) list << QString::fromStdString(j);
    return list.join(", ");
}

} // namespace

QString OverdueSlotsView::time(TimePoint at) {
    static const QLocale latin = QLocale::c();
    // The time is multiplied by 1000 for Qt's milliseconds before the cast drops the rest, so 1.5
    // becomes 1500 and keeps its half second.
    return latin.toString(QDateTime::fromMSecsSinceEpoch(qint64(at * 1000)), "HH:mm dd/MM/yyyy");
}

OverdueSlotsView::OverdueSlotsView(Monitor& monitor, QWidget* parent) : QWidget(parent), monitor_(monitor) {
    setObjectName("overdueSlots");
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(8);
    connect(&monitor_, &Monitor::overdueSlotsChanged, this, &OverdueSlotsView::rebuild);
    // The signal reports later changes only, so slots that are already overdue need this first
    // call.
    rebuild();
}

void OverdueSlotsView::rebuild() {
    // takeAt() hands over the layout item but not the widget in it, so both are deleted; deleting
    // the row also deletes its labels and button. The loop ends when the empty layout returns
    // null.
    while (auto* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto& slots = monitor_.overdueSlots();
    setVisible(!slots.empty());
    for (const auto& slot : slots) {
        auto* row = new QWidget(this);
        row->setObjectName("overdueRow");
        row->setProperty("slotID", QString::fromStdString(slot.id));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto* icon = new QLabel(row);
        icon->setPixmap(
            Symbol::pixmap("clock.badge.exclamationmark.fill", Theme::colour("orange"), 16, devicePixelRatioF()));
        line->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        // Both texts go into one arg() call, which fills the places in a single pass: a holder
        // name that itself contains "%2" is left as it is.
        auto* title = new QLabel(
            QCoreApplication::translate("Tolvane", "%1 giữ chỗ %2 quá 2 giờ")
                .arg(QString::fromStdString(slot.holder), QString::fromStdString(HeavyKinds::label(slot.kind))),
            row);
        title->setObjectName("overdueTitle");
        QFont font = Theme::font(Theme::TextStyle::callout);
        font.setWeight(QFont::DemiBold);
        title->setFont(font);
        title->setWordWrap(true);
        texts->addWidget(title);
        auto* detail =
            new TintedLabel(QCoreApplication::translate("Tolvane", "Từ %1. Việc vẫn chạy: %2. App không dừng việc này.")
                                .arg(time(slot.since), joined(slot.busyWith)),
                            Theme::TextStyle::callout, "secondaryText", row);
        detail->setObjectName("overdueDetail");
        detail->setWordWrap(true);
        texts->addWidget(detail);
        line->addLayout(texts, 1);
        auto* release = new QPushButton(QCoreApplication::translate("Tolvane", "Nhả chỗ"), row);
        release->setObjectName("releaseButton");
        // Captures the slot by value, since the loop variable refers into the monitor's list.
        connect(release, &QPushButton::clicked, this, [this, slot] { ask(slot); });
        line->addWidget(release, 0, Qt::AlignTop);
        rows_->addWidget(row);
    }
}

void OverdueSlotsView::ask(const OverdueSlot& slot) {
    if (confirm_) return; // one slot awaits an answer at a time
    // Parented to the view, not to the row, so a rebuild while the box is open doesn't destroy it.
    auto* box =
        new QMessageBox(QMessageBox::NoIcon, QCoreApplication::translate("Tolvane", "Nhả chỗ việc nặng?"),
                        QCoreApplication::translate(
                            "Tolvane", "Chỉ bỏ lượt giữ chỗ của %1. Không dừng tiến trình nào; %2 vẫn chạy. Agent khác "
                                       "có thể bắt đầu việc nặng sau đó.")
                            .arg(QString::fromStdString(slot.holder), joined(slot.busyWith)),
                        QMessageBox::NoButton, this);
    box->setObjectName("releaseConfirm");
    // Deleting the box on close also clears the QPointer confirm_, which lets the next ask()
    // through.
    box->setAttribute(Qt::WA_DeleteOnClose);
    auto* release = box->addButton(QCoreApplication::translate("Tolvane", "Nhả chỗ"), QMessageBox::AcceptRole);
    release->setObjectName("confirmRelease");
    auto* cancel = box->addButton(QCoreApplication::translate("Tolvane", "Huỷ"), QMessageBox::RejectRole);
    cancel->setObjectName("confirmCancel");
    // Enter therefore picks cancel, and giving up the slot takes a deliberate choice.
    box->setDefaultButton(cancel);
    // Copies the slot again: the reference passed in belongs to the row button's handler, which
    // dies with the row.
    connect(release, &QPushButton::clicked, this, [this, slot] { monitor_.releaseOverdue(slot); });
    confirm_ = box;
    // open() returns at once instead of waiting for the answer, so the result arrives through the
    // connection above.
    box->open();
}

} // namespace tolvane
