// The action log keeps its targets as written, in Vietnamese and raw; the page
// shows them in the user's language: a counted target takes the English form
// for its number, a released slot's job kind its label, anything else stays.
#include "inbox/LogPage.hpp"

#include "base/Localization.hpp"
#include "services/ActionLog.hpp"
#include "services/AppLanguage.hpp"

#include <QApplication>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvane;

class LogTargetsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void targetsInEnglish() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        QVERIFY(AppLanguage::install(*QCoreApplication::instance(), Language::english));
        const QString log = home.filePath("actions.jsonl");
        const struct {
            const char* action;
            const char* target;
        } written[] = {
            {"Đo sau khi dọn", "1 mục"},
            {"Đo sau khi dọn", "3 mục"},
            {"Nhả chỗ việc nặng", "Claude Code (shop), npm_build"},
            {"Nhả chỗ việc nặng", "Claude Code (shop), a_new_kind"},
            {"Thoát", "Build, tests"}, // a name, not a job kind
        };
        for (const auto& w : written)
            ActionLog::write(LogEntry::make(1'800'000'000, w.action, w.target, 0, "Đã thoát"), log);

        LogPage page(log);
        page.show();
        auto* table = page.findChild<QTableWidget*>("logTable");
        QVERIFY(table);
        QTRY_COMPARE(table->rowCount(), 5);
        QStringList targets;
        for (int r = 0; r < table->rowCount(); ++r) targets << table->cellWidget(r, 2)->accessibleName();
        targets.sort();
        QCOMPARE(targets, (QStringList{"1 item", "3 items", "Build, tests", "Claude Code (shop), a_new_kind",
                                       "Claude Code (shop), npm build"}));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(LogTargetsTest)
#include "LogTargetsTest.moc"
