// The settings form rows: a label without detail has no second line, a long
// detail wraps while the control keeps its size at the trailing edge, the
// pickers and the switch report the user's change at once and follow a value
// set from outside, and a section without heading or note is only its card.
#include "widgets/FormLabel.hpp"
#include "widgets/LabeledRow.hpp"
#include "widgets/PickerRow.hpp"
#include "widgets/SegmentedControl.hpp"
#include "settings/SettingsSection.hpp"
#include "widgets/SwitchButton.hpp"
#include "widgets/ToggleRow.hpp"
#include "widgets/Card.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace tolvane;

class FormRowsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void formLabelWithoutDetailIsOneLine() {
        FormLabel alone("Tiêu đề");
        FormLabel both("Tiêu đề", "Giải thích");
        alone.resize(300, alone.sizeHint().height());
        QVERIFY(!alone.detail());
        QVERIFY(!alone.findChild<QLabel*>("formLabelDetail"));
        QCOMPARE(alone.sizeHint().height(), alone.title()->sizeHint().height());
        QVERIFY(both.detail());
        QVERIFY(both.sizeHint().height() > alone.sizeHint().height());
    }

    void longDetailWrapsAndControlStaysTrailing() {
        auto* button = new QPushButton("Nút");
        const QSize ideal = button->sizeHint();
        LabeledRow row(new FormLabel("Tiêu đề", QString("Một dòng giải thích rất dài. ").repeated(12)), button);
        row.resize(420, 200);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QTRY_COMPARE(button->geometry().right(), row.width() - 1);
        QCOMPARE(button->size(), ideal);
        auto* detail = row.findChild<QLabel*>("formLabelDetail");
        QVERIFY(detail->wordWrap());
        QVERIFY(detail->geometry().right() < button->geometry().left() - 11);
        QVERIFY(detail->height() > 2 * detail->fontMetrics().height()); // wrapped onto several lines
    }

    void togglesWriteAtOnceAndFollowTheCaller() {
        ToggleRow row(new FormLabel("Bật"), false);
        QSignalSpy toggled(&row, &ToggleRow::toggled);
        row.switchButton()->click();
        QCOMPARE(toggled.size(), 1);
        QCOMPARE(toggled.at(0).at(0).toBool(), true);
        row.setOn(false); // the caller's value changed elsewhere
        QCOMPARE(row.isOn(), false);
        QCOMPARE(toggled.size(), 1); // setting from outside is not a user action
        // Assistive tools see a check box with the row's title.
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(row.switchButton());
        QCOMPARE(access->role(), QAccessible::CheckBox);
        QCOMPARE(access->text(QAccessible::Name), QString("Bật"));
    }

    void pickersReportTheChosenValue_data() {
        QTest::addColumn<bool>("segmented");
        QTest::newRow("pop-up") << false;
        QTest::newRow("segmented") << true;
    }
    void pickersReportTheChosenValue() {
        QFETCH(bool, segmented);
        PickerRow row(new FormLabel("Chọn"), {{"Một", 1}, {"Hai", 2}, {"Ba", 3}},
                      segmented ? PickerRow::Style::segmented : PickerRow::Style::popUp);
        QSignalSpy selected(&row, &PickerRow::selected);
        row.setSelection(2);
        QCOMPARE(row.selection(), QVariant(2));
        QCOMPARE(selected.size(), 0);
        if (segmented) {
            row.segmented()->segment(2)->click();
        } else {
            Q_EMIT row.popUp()->activated(2); // what a pick in the open menu sends
        }
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.at(0).at(0), QVariant(3));
        row.setSelection(42); // not offered: nothing shown as chosen
        QVERIFY(!row.selection().isValid());
        row.setOptions({{"Một", 1}});
        row.setSelection(1);
        QCOMPARE(row.selection(), QVariant(1));
    }

    void sectionWithoutHeadingOrNoteIsOnlyTheCard() {
        SettingsSection bare;
        QVERIFY(!bare.header());
        QVERIFY(!bare.footer());
        bare.addRow(new QLabel("x"));
        QCOMPARE(bare.sizeHint().height(), bare.card()->sizeHint().height());
        SettingsSection full("Tiêu đề", "Ghi chú");
        QCOMPARE(full.header()->text(), QString("Tiêu đề"));
        QCOMPARE(full.footer()->text(), QString("Ghi chú"));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(FormRowsTest)
#include "FormRowsTest.moc"
