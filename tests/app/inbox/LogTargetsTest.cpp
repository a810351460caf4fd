// The action log keeps its targets as written, in Vietnamese and raw; the page
// shows them in the user's language: a counted target takes the English form
// for its number, a released slot's job kind its label, a quit's target is
// worded from the parts its entry keeps, anything else stays.
#include "inbox/LogPage.hpp"

#include "base/Localization.hpp"
#include "services/ActionLog.hpp"
#include "services/AppLanguage.hpp"

#include <QApplication>
#include <QFile>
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

    // A server and a session's orphans stopped while the app spoke
    // Vietnamese: the page words them in its own language, from the parts
    // the entries keep; a line without them reads as written.
    void quitTargetsInEitherLanguage() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        const QString log = home.filePath("actions.jsonl");
        const struct {
            const char* target;
            const char* parts;
        } written[] = {
            {"Python http.server (webapp), cổng 8000", R"j({"ten":"Python http.server (webapp)","cong":8000})j"},
            {"2 tiến trình mồ côi của Claude Code (shop)", R"j({"ten":"Claude Code (shop)","moCoi":2})j"},
            {"vite (shop), cổng 5173", nullptr}, // an earlier build's
        };
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (const auto& w : written) {
            QByteArray line = ActionLog::encode(LogEntry::make(1'800'000'000, "Dừng", w.target, 0, "Đã thoát"));
            if (w.parts) line.insert(line.size() - 1, QByteArray(",\"phanDoiTuong\":") + w.parts);
            file.write(line + '\n');
        }
        file.close();
        const QStringList english{"2 orphaned processes from Claude Code (shop)",
                                  "Python http.server (webapp), port 8000", "vite (shop), cổng 5173"};
        const QStringList vietnamese{"2 tiến trình mồ côi của Claude Code (shop)",
                                     "Python http.server (webapp), cổng 8000", "vite (shop), cổng 5173"};
        for (Language language : {Language::english, Language::vietnamese}) {
            AppLanguage::install(*QCoreApplication::instance(), language);
            LogPage page(log);
            page.show();
            auto* table = page.findChild<QTableWidget*>("logTable");
            QVERIFY(table);
            QTRY_COMPARE(table->rowCount(), 3);
            QStringList targets;
            for (int r = 0; r < table->rowCount(); ++r) targets << table->cellWidget(r, 2)->accessibleName();
            targets.sort();
            QCOMPARE(targets, language == Language::english ? english : vietnamese);
        }
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(LogTargetsTest)
#include "LogTargetsTest.moc"
