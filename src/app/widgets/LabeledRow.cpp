// LabeledRow: label, a spacer of at least 12, the control; centred vertically.
#include "widgets/LabeledRow.hpp"

#include <QHBoxLayout>

namespace tolvane {

LabeledRow::LabeledRow(QWidget* label, QWidget* content, QWidget* parent)
    : QWidget(parent), label_(label), content_(content) {
    setObjectName("labeledRow");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The label wraps instead of pushing the control out of the row.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(80);
    row->addWidget(label, 1, Qt::AlignVCenter);
    row->addSpacing(12);
    if (content) {
        content->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addWidget(content, 0, Qt::AlignVCenter);
    }
}

} // namespace tolvane
