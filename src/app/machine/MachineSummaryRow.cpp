// The summary row's label, button and tinted rounded background.
#include "machine/MachineSummaryRow.hpp"

#include "monitor/Monitor.hpp"
#include "services/QtText.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/Theme.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tolvane {

// Builds the row once, after which only the label's text changes. The button sets the page on the
// Monitor and leaves the switch to whoever follows that state.
MachineSummaryRow::MachineSummaryRow(Monitor& monitor, QWidget* parent)
    : RoundPanel({"primaryText", 0.04}, 10, parent), monitor_(monitor) {
    setObjectName("machineSummaryRow");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    auto* icon = new QLabel(this);
    icon->setPixmap(Symbol::pixmap("laptopcomputer", Theme::colour("primaryText"), 16, devicePixelRatioF()));
    row->addWidget(icon);
    summary_ = new QLabel(this);
    summary_->setObjectName("machineSummaryText");
    // Without this, Qt guesses the format, and markup-like characters in the summary could be read
    // as rich text.
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true); // the model's name can be longer than the row
    // The stretch of 1 gives the label all spare width; the icon and the button keep their own
    // size.
    row->addWidget(summary_, 1);
    auto* button = new QPushButton(QCoreApplication::translate("Tolvane", "Xem cấu hình máy"), this);
    button->setObjectName("machineSummaryOpen");
    connect(button, &QPushButton::clicked, this, [this] { monitor_.setPage(Page::machine); });
    row->addWidget(button);
    auto refresh = [this] { summary_->setText(keepSizesTogether(q(monitor_.hardware().summary()))); };
    // With `this` as context the connection ends with the row, so the lambda can't touch a deleted
    // label.
    connect(&monitor_, &Monitor::hardwareChanged, this, refresh);
    // The signal only reports later changes, so the first text needs a direct call.
    refresh();
}

} // namespace tolvane
