// A settings row whose control picks one of several values: a pop-up menu,
// or a segmented control when the caller asks for one. The row keeps no
// value of its own: the caller sets the shown choice and hears the user's.
#pragma once

#include "widgets/LabeledRow.hpp"

#include <QString>
#include <QVariant>
#include <vector>

class QComboBox;

namespace tolvane {

class SegmentedControl;

class PickerRow : public LabeledRow {
    Q_OBJECT
  public:
    enum class Style { popUp, segmented };
    struct Option {
        QString text;
        QVariant value;
    };

    PickerRow(QWidget* label, std::vector<Option> options, Style style = Style::popUp, QWidget* parent = nullptr);

    // Replaces the options (the shown choice is kept when still offered).
    void setOptions(std::vector<Option> options);
    const std::vector<Option>& options() const { return options_; }
    // Shows `value` as chosen, without emitting `selected`; a value that is
    // not offered shows no choice.
    void setSelection(const QVariant& value);
    // The value shown as chosen; invalid when none.
    QVariant selection() const;

    QComboBox* popUp() const { return popUp_; }
    SegmentedControl* segmented() const { return segmented_; }

  Q_SIGNALS:
    // The user picked `value`.
    void selected(const QVariant& value);

  private:
    static QWidget* makeControl(Style style);
    void fill();
    std::vector<Option> options_;
    QComboBox* popUp_ = nullptr;
    SegmentedControl* segmented_ = nullptr;
};

} // namespace tolvane
