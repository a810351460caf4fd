// PickerRow: a LabeledRow around a QComboBox (sized to its contents) or a
// SegmentedControl.
#include "widgets/PickerRow.hpp"

#include "widgets/SegmentedControl.hpp"

#include <QComboBox>
#include <QSignalBlocker>

namespace tolvane {

// Maps a list of text and value pairs onto one of two controls and turns the user's pick back into
// a value. The control is made before the base class is built, handed to it, then fetched through
// content() and cast, which leaves one of the two pointers null; the other methods branch on that.
// Positions in options_ and in the control must match, so options_ is stored before fill() runs.
QWidget* PickerRow::makeControl(Style style) {
    if (style == Style::segmented) return new SegmentedControl;
    auto* box = new QComboBox;
    box->setObjectName("pickerPopUp");
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

PickerRow::PickerRow(QWidget* label, std::vector<Option> options, Style style, QWidget* parent)
    : LabeledRow(label, makeControl(style), parent) {
    setObjectName("pickerRow");
    popUp_ = qobject_cast<QComboBox*>(content());
    segmented_ = qobject_cast<SegmentedControl*>(content());
    if (popUp_) {
        // activated fires for the user's picks and not for setCurrentIndex. options_ is read when
        // the signal arrives, so the connection still serves after setOptions.
        connect(popUp_, &QComboBox::activated, this, [this](int index) {
            if (index >= 0 && index < int(options_.size())) Q_EMIT selected(options_[size_t(index)].value);
        });
    } else {
        connect(segmented_, &SegmentedControl::activated, this, [this](int index) {
            if (index >= 0 && index < int(options_.size())) Q_EMIT selected(options_[size_t(index)].value);
        });
    }
    options_ = std::move(options);
    fill();
}

void PickerRow::setOptions(std::vector<Option> options) {
    // Read before options_ is replaced, because selection() looks the control's index up in the
    // old list.
    const QVariant shown = selection();
    options_ = std::move(options);
    fill();
    setSelection(shown);
}

void PickerRow::fill() {
    if (popUp_) {
        const QSignalBlocker block(popUp_);
        popUp_->clear();
        for (const auto& o : options_) popUp_->addItem(o.text);
        // Adding to an empty combo box makes its first item current; -1 takes that back.
        popUp_->setCurrentIndex(-1);
        popUp_->adjustSize();
    } else {
        QStringList texts;
        for (const auto& o : options_) texts << o.text;
        segmented_->setItems(texts);
    }
}

void PickerRow::setSelection(const QVariant& value) {
    int index = -1;
    // No match leaves -1, which clears the choice. Among equal values the last wins: 1, 2, 1 gives
    // index 2 for 1.
    for (size_t i = 0; i < options_.size(); ++i)
        if (options_[i].value == value) index = int(i);
    if (popUp_) {
        const QSignalBlocker block(popUp_);
        popUp_->setCurrentIndex(index);
    } else {
        segmented_->setCurrentIndex(index);
    }
}

QVariant PickerRow::selection() const {
    const int index = popUp_ ? popUp_->currentIndex() : segmented_->currentIndex();
    if (index < 0 || index >= int(options_.size())) return {};
    return options_[size_t(index)].value;
}

} // namespace tolvane
