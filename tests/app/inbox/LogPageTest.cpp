// The action-log page over real log files: dates in a fixed zone, the signed
// byte texts, green outcomes, the table from a seeded log with a damaged line,
// the empty state, the 300-line window, reading only on show and never on the
// GUI thread, lines an earlier build wrote in English, how a cell's text
// wraps, every cell whole (a PID included) in the window's smallest and
// default page in both languages, and the reveal action on a log that does
// not exist yet.
#include "inbox/LogPage.hpp"
#include "services/RevealInFileManager.hpp"

#include "base/Format.hpp"
#include "base/Localization.hpp"
#include "services/ActionLog.hpp"
#include "services/AppLanguage.hpp"
#include "services/DropText.hpp"
#include "widgets/TintedLabel.hpp"
#include "support/HeldGate.hpp"
#include "ByteSizes.hpp"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QHeaderView>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QLocale>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <ctime>

using namespace tolvane;

namespace {

void append(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::Append));
    f.write(bytes);
}

LogEntry entry(TimePoint at, const QString& target, const QString& outcome, uint64_t freed = 0,
               std::optional<MeasuredDrop> measured = std::nullopt) {
    LogEntry e = LogEntry::make(at, "Thoát", target, freed, outcome, measured);
    return e;
}

// Without its spaces and line breaks: a wrapped text is the same text.
QString squeezed(QString text) {
    text.remove(QLatin1Char(' '));
    text.remove(QLatin1Char('\n'));
    return text;
}

QList<QLabel*> labelsOf(QWidget* cell) {
    QList<QLabel*> labels;
    if (auto* label = qobject_cast<QLabel*>(cell)) labels << label;
    for (QLabel* label : cell->findChildren<QLabel*>())
        if (label->isVisibleTo(cell)) labels << label;
    return labels;
}

// What a cell draws: its labels' texts.
QString shown(const QTableWidget* table, int row, int column) {
    QStringList texts;
    if (QWidget* cell = table->cellWidget(row, column))
        for (QLabel* label : labelsOf(cell)) texts << label->text();
    return texts.join(QLatin1Char(' '));
}

// A cell's whole first text (a result's outcome), however it is drawn.
QString whole(const QTableWidget* table, int row, int column) {
    QWidget* cell = table->cellWidget(row, column);
    return cell && !labelsOf(cell).isEmpty() ? labelsOf(cell).first()->accessibleName() : QString();
}

QString cellToolTip(const QTableWidget* table, int row, int column) {
    if (QWidget* cell = table->cellWidget(row, column))
        for (QLabel* label : labelsOf(cell))
            if (!label->toolTip().isEmpty()) return label->toolTip();
    return {};
}

// Every cell widget is as tall as its text needs at its column's width.
bool rowsHold(const QTableWidget* table) {
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
            if (QWidget* cell = table->cellWidget(r, c))
                if (cell->hasHeightForWidth() && cell->heightForWidth(table->columnWidth(c)) > table->rowHeight(r))
                    return false;
    return true;
}

} // namespace

// Receives the URLs QDesktopServices would open.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

class LogPageTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    QString log_;

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        qputenv("TZ", "Asia/Ho_Chi_Minh");
        ::tzset();
        QLocale::setDefault(QLocale(QLocale::Vietnamese, QLocale::Vietnam));
        Localization::setLanguage(Language::vietnamese);
        QDir().mkpath(home_.filePath(".local/share/Tolvane"));
        log_ = home_.filePath(".local/share/Tolvane/nhat-ky.jsonl");
    }

    void init() { QFile::remove(log_); }

    void time_data() {
        QTest::addColumn<double>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("5 March 09:07 local") << 1772676420.0 << "05/03 09:07";
        QTest::newRow("fraction dropped, last minute of the year") << 1798736399.9 << "31/12 23:59";
        QTest::newRow("UTC midnight is 07:00 here") << 1772668800.0 << "05/03 07:00";
    }
    void time() {
        QFETCH(double, date);
        QFETCH(QString, text);
        QCOMPARE(LogPage::time(date), text);
    }

    void signedBytes_data() {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 MB";
        QTest::newRow("grew 100 MB") << qint64(-104857600) << "-100 MB";
        QTest::newRow("fell 512 MB") << qint64(536870912) << "512 MB";
        QTest::newRow("grew 1.5 GB") << qint64(-1610612736) << "-1,5 GB";
        QTest::newRow("most negative") << std::numeric_limits<qint64>::min() << "-8.589.934.592,0 GB";
    }
    void signedBytes() {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(LogPage::signedBytes(n), text);
    }

    void success_data() {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("green");
        QTest::newRow("Đã thoát") << "Đã thoát" << true;
        QTest::newRow("Xong") << "Xong" << true;
        QTest::newRow("slot released") << "Nhả chỗ xong, không dừng tiến trình" << true;
        QTest::newRow("Chưa thoát") << "Chưa thoát" << false;
        QTest::newRow("Đã later in the text") << "Chưa Đã" << false;
        QTest::newRow("Xong with more") << "Xong rồi" << false;
        QTest::newRow("lower-case đã") << "đã thoát" << false;
    }
    void success() {
        QFETCH(QString, outcome);
        QFETCH(bool, green);
        QCOMPARE(LogPage::isSuccess(outcome), green);
    }

    // The lines of a cell at a width in "x" widths of the body font; `kept`,
    // the words after a target's name, stays whole when the name gives way.
    void wrapped_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<QStringList>("lines");
        const auto row = [](const char* name, const QString& text, const QString& kept, int width, int maxLines,
                            const QStringList& lines) {
            QTest::newRow(name) << text << kept << width << maxLines << lines;
        };
        row("fits", "node", " (PID 4610)", 40, 0, {"node (PID 4610)"});
        row("PID whole on its own line", "python3 (PID 4300)", "", 12, 0, {"python3", "(PID 4300)"});
        row("size and unit together", "RAM ↓ 1,2 GB · swap ↑ 300 MB", "", 16, 0, {"RAM ↓ 1,2 GB ·", "swap ↑ 300 MB"});
        row("count and its word together", "Đo sau 10 giây", "", 10, 0, {"Đo sau", "10 giây"});
        row("path broken after a folder", "Claude Code: /home/dev/.claude.json", "", 15, 0,
            {"Claude Code:", "/home/dev/", ".claude.json"});
        row("no room at all: cut where the line ends", "abcdefghij", "", 4, 0, {"abcd", "efgh", "ij"});
        row("too many lines: the name gives way, the PID stays", "alpha beta gamma delta epsilon", " (PID 77)", 12, 2,
            {"alpha beta", "ga… (PID 77)"});
        row("too many lines: a told-apart name gives way, its PID stays", "alpha beta gamma delta", " · PID 77", 12, 2,
            {"alpha beta", "ga… · PID 77"});
        row("too many lines: a group's PID and count stay", "alpha beta gamma delta", " · PID 77 · 3 processes", 14, 2,
            {"al… · PID 77 ·", "3 processes"});
        row("too many lines without a PID", "alpha beta gamma delta epsilon", "", 12, 2,
            {"alpha beta", "gamma delta…"});
    }
    void wrapped() {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QFETCH(int, width);
        QFETCH(int, maxLines);
        QFETCH(QStringList, lines);
        // A monospaced font, so that widths in characters are exact.
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setStyleHint(QFont::Monospace);
        const QFontMetricsF metrics(font);
        QCOMPARE(LogPage::wrapped(text, metrics, width * metrics.horizontalAdvance(QLatin1Char('x')), maxLines, kept),
                 lines);
    }

    void tableFromSeededLog() {
        ActionLog::write(entry(1772676420, "Google Chrome", "Đã thoát", 734003200, MeasuredDrop{-104857600, 0}), log_);
        append(log_, "{\"id\": broken\n");
        ActionLog::write(entry(1772676480, "node", "Chưa thoát"), log_);
        const QString longTarget = QString("com.example.a-very-long-process-name ").repeated(8);
        ActionLog::write(entry(1772676540, longTarget, "Xong"), log_);

        LogPage page(log_);
        page.resize(760, 480);
        page.show();
        auto* table = page.findChild<QTableWidget*>("logTable");
        QVERIFY(table);
        QTRY_COMPARE(table->rowCount(), 3);
        QVERIFY(table->isVisible());
        // Newest first.
        QCOMPARE(whole(table, 0, 2), longTarget);
        QCOMPARE(whole(table, 1, 2), "node");
        QCOMPARE(whole(table, 2, 2), "Google Chrome");
        QCOMPARE(whole(table, 2, 0), "05/03 09:07");
        QCOMPARE(whole(table, 2, 3), "700 MB");
        QCOMPARE(whole(table, 1, 3), "0 MB");

        auto outcome = [&](int row) { return table->cellWidget(row, 4)->findChild<TintedLabel*>("logOutcome"); };
        QCOMPARE(outcome(0)->textColour(), Theme::colour("green"));
        QCOMPARE(outcome(1)->textColour(), Theme::colour("secondaryText"));
        QCOMPARE(outcome(2)->textColour(), Theme::colour("green"));
        auto* measured = table->cellWidget(2, 4)->findChild<QLabel*>("logMeasured");
        QVERIFY(measured);
        // A rise has its own arrow, never "↓ -100 MB".
        QCOMPARE(measured->text(), "RAM ↑ 100 MB · swap ↓ 0 MB");
        QVERIFY(!table->cellWidget(1, 4)->findChild<QLabel*>("logMeasured"));

        auto* path = page.findChild<QLabel*>("logFooterPath");
        QCOMPARE(path->text(), "Tệp nhật ký: ~/.local/share/Tolvane/nhat-ky.jsonl");

        // Written while the page is open: shown only on the next visit.
        ActionLog::write(entry(1772676600, "late", "Đã thoát"), log_);
        QCoreApplication::processEvents();
        QCOMPARE(table->rowCount(), 3);
        page.hide();
        page.show();
        QTRY_COMPARE(table->rowCount(), 4);
        QCOMPARE(whole(table, 0, 2), "late");
    }

    void emptyAndDamagedLogsShowTheEmptyState() {
        for (const QByteArray& content : {QByteArray(), QByteArray("not json\n{\"id\":1}\n")}) {
            QFile::remove(log_);
            if (!content.isEmpty()) append(log_, content);
            LogPage page(log_);
            page.show();
            auto* empty = page.findChild<QWidget*>("logEmpty");
            QTRY_VERIFY(empty->isVisible());
            QVERIFY(!page.findChild<QWidget*>("logTable")->isVisible());
            QCOMPARE(page.findChild<QLabel*>("logEmptyTitle")->text(), "Chưa có hành động nào");
            QVERIFY(!page.findChild<QLabel*>("logEmptyIcon")->pixmap().isNull());
            QVERIFY(page.revealAction());
            QCOMPARE(page.revealAction()->text(), "Hiện tệp nhật ký");
            QVERIFY(page.findChild<QWidget*>("logToolbar")->isVisible());
        }
    }

    void showsTheNewest300() {
        QByteArray lines;
        for (int i = 0; i < 500; ++i)
            lines += ActionLog::encode(entry(1772676420 + i * 60, QString("app %1").arg(i), "Đã thoát")) + '\n';
        append(log_, lines);
        LogPage page(log_);
        page.show();
        auto* table = page.findChild<QTableWidget*>("logTable");
        QTRY_COMPARE(table->rowCount(), 300);
        QCOMPARE(whole(table, 0, 2), "app 499");
        QCOMPARE(whole(table, 299, 2), "app 200");
    }

    // The page is shown at once, empty; the read runs on the pool and its
    // entries come when it is done.
    void readsOffTheGuiThread() {
        ActionLog::write(entry(1772676420, "Google Chrome", "Đã thoát"), log_);
        auto gate = std::make_shared<pagestest::HeldGate>();
        auto readOn = std::make_shared<std::atomic<QThread*>>(nullptr);
        LogPage page(log_, [gate, readOn](const QString& file) {
            *readOn = QThread::currentThread();
            // Held only off the GUI thread: a read on it fails below instead of hanging.
            if (QThread::currentThread() != QCoreApplication::instance()->thread()) gate->pass();
            return ActionLog::read(LogPage::shownEntries, file);
        });
        {
            pagestest::HeldGate::Hold hold(gate);
            page.show();
            QTRY_COMPARE(gate->waiting(), 1);
            QVERIFY(readOn->load() != QCoreApplication::instance()->thread());
            QVERIFY(page.findChild<QWidget*>("logEmpty")->isVisible());
            QCOMPARE(page.findChild<QTableWidget*>("logTable")->rowCount(), 0);
            QVERIFY(page.items().empty());
        }
        auto* table = page.findChild<QTableWidget*>("logTable");
        QTRY_COMPARE(table->rowCount(), 1);
        QVERIFY(table->isVisible());
        QCOMPARE(whole(table, 0, 2), "Google Chrome");
    }

    // Lines an earlier build wrote in English show in the app's language, and
    // successes in green.
    void englishLinesOfAnEarlierBuildShowAsTheirKeys() {
        append(log_, ActionLog::encode(LogEntry::make(1772676420, "Install MCP", "Cursor: a", 0, "Done")) + '\n' +
                         ActionLog::encode(LogEntry::make(1772676480, "Quit", "Zed", 5, "Quit")) + '\n' +
                         ActionLog::encode(
                             LogEntry::make(1772676540, "Measured after freeing", "2 items", 5, "Could not measure")) +
                         '\n');
        LogPage page(log_);
        page.resize(760, 480); // wide enough that no outcome is cut
        page.show();
        auto* table = page.findChild<QTableWidget*>("logTable");
        QTRY_COMPARE(table->rowCount(), 3);
        auto outcome = [&](int row) { return table->cellWidget(row, 4)->findChild<TintedLabel*>("logOutcome"); };
        QCOMPARE(whole(table, 0, 1), "Đo sau khi dọn");
        QCOMPARE(whole(table, 0, 2), "2 mục");
        QCOMPARE(outcome(0)->text(), "Không đo được");
        QCOMPARE(outcome(0)->textColour(), Theme::colour("secondaryText"));
        QCOMPARE(whole(table, 1, 1), "Thoát");
        QCOMPARE(outcome(1)->text(), "Đã thoát");
        QCOMPARE(outcome(1)->textColour(), Theme::colour("green"));
        QCOMPARE(whole(table, 2, 1), "Cài MCP");
        QCOMPARE(outcome(2)->text(), "Xong");
        QCOMPARE(outcome(2)->textColour(), Theme::colour("green"));
    }

    // In the page's part of the main window at its smallest and its default
    // size, in both languages, with the longest texts the log meets: every
    // cell shows its whole text (wrapped where its column is narrow), a PID
    // included, and the columns stay within the table; only a target too long
    // for its lines is cut, before its PID, with its whole text on hover.
    void everyCellReadsWholeInTheWindow() {
        using test::MiB;
        LogEntry server = LogEntry::make(1772675940, "Dừng", "vite (shop), cổng 5173...", 90 * MiB, "Đã thoát");
        server.parts = TargetParts{CandidateName("vite (shop)"), {}};
        server.parts->name.port = 5173;
        server.parts->name.morePorts = true;
        const std::vector<LogEntry> written{
            server,
            LogEntry::make(1772676000, "Thoát", "Visual Studio Code - Insiders", 800 * MiB, "Đã thoát"),
            LogEntry::make(1772676060, "Dừng", "node (PID 4610)", 170 * MiB, "Chưa thoát"),
            LogEntry::make(1772676120, "Buộc dừng", "python3 (PID 4300)", 35 * MiB, "Đã thoát"),
            LogEntry::make(1772676180, "Đo sau khi dọn", "3 mục", 1536 * MiB, "Đo sau 10 giây",
                           MeasuredDrop{int64_t(1200 * MiB), -int64_t(300 * MiB)}),
            LogEntry::make(1772676240, "Nhả chỗ việc nặng", "Claude Code, build", 0,
                           "Nhả chỗ xong, không dừng tiến trình"),
            LogEntry::make(1772676300, "Cài MCP", "Claude Code: /home/dev/.claude.json", 0, "Xong"),
            LogEntry::make(1772676360, "Buộc thoát", "Google Chrome", 1520 * MiB, "Lỗi"),
        };
        const QString longName = QString("com.example.a-very-long-process-name ").repeated(8).trimmed();
        const QString longTarget = longName + " (PID 4321)";
        struct Size {
            int width, height;
        };
        // Vietnamese first: an installed English translation stays for the process.
        for (Language language : {Language::vietnamese, Language::english}) {
            // The page's part of a 720×480 and a 980×680 window.
            for (Size size : {Size{505, 420}, Size{765, 620}}) {
                QFile::remove(log_);
                for (const LogEntry& e : written) ActionLog::write(e, log_);
                QVERIFY(AppLanguage::install(*QCoreApplication::instance(), language));
                const QString tag =
                    QStringLiteral("%1 at %2 px: ").arg(language == Language::english ? "en" : "vi").arg(size.width);
                LogPage page(log_);
                page.resize(size.width, size.height);
                page.show();
                auto* table = page.findChild<QTableWidget*>("logTable");
                QTRY_COMPARE(table->rowCount(), int(written.size()));
                QTRY_COMPARE(table->horizontalHeader()->length(), table->viewport()->width());
                QTRY_VERIFY2(rowsHold(table), qPrintable(tag + "a row shorter than its text"));
                for (int r = 0; r < table->rowCount(); ++r) {
                    const LogEntry& e = written[written.size() - 1 - size_t(r)];
                    const QStringList whole{
                        LogPage::time(e.timestamp), ActionLog::shownAction(e), ActionLog::shownTarget(e),
                        QString::fromStdString(Format::bytes(e.freed, 1)),
                        ActionLog::shownOutcome(e) + (e.measured ? " " + DropText::both(*e.measured) : QString())};
                    for (int c = 0; c < table->columnCount(); ++c)
                        QVERIFY2(squeezed(shown(table, r, c)) == squeezed(whole[c]),
                                 qPrintable(tag + "\"" + shown(table, r, c) + "\" shows \"" + whole[c] + "\""));
                }
                for (int c = 0; c < table->columnCount(); ++c)
                    QVERIFY2(table->columnWidth(c) >= table->horizontalHeader()->sectionSizeHint(c),
                             qPrintable(tag + table->horizontalHeaderItem(c)->text()));
                QVERIFY(table->horizontalHeader()->length() <= table->viewport()->width());

                // A target longer than its lines: its name gives way, its PID stays.
                ActionLog::write(LogEntry::make(1772676420, "Dừng", longTarget, 0, "Đã thoát"), log_);
                page.hide();
                page.show();
                QTRY_COMPARE(table->rowCount(), int(written.size()) + 1);
                QTRY_VERIFY(shown(table, 0, 2).contains(QChar(0x2026)));
                const QString cut = squeezed(shown(table, 0, 2));
                QVERIFY2(cut.endsWith("…(PID4321)") && cut.startsWith("com.example."), qPrintable(tag + cut));
                QCOMPARE(cellToolTip(table, 0, 2), longTarget);
                QTRY_VERIFY(rowsHold(table));
                QVERIFY(table->horizontalHeader()->length() <= table->viewport()->width());
                QDir().mkpath(TOLVANE_BINARY_DIR "/screens");
                page.grab().save(QStringLiteral(TOLVANE_BINARY_DIR "/screens/log-page-%1-%2.png")
                                     .arg(language == Language::english ? "en" : "vi")
                                     .arg(size.width));
            }
        }
    }

    // The log may not exist yet: its folder opens, and nothing else happens.
    void revealingAMissingLogOpensItsFolder() {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        LogPage page(log_);
        page.show();
        page.revealAction()->trigger();
        QTRY_COMPARE(catcher.urls.size(), 1);
        QCOMPARE(catcher.urls.first(), QUrl::fromLocalFile(home_.filePath(".local/share/Tolvane")));
        QVERIFY(!page.findChild<QLabel*>("revealError")->isVisibleTo(&page));
        QDesktopServices::unsetUrlHandler("file");
    }

    // Nothing here opens folders (no file manager, no URL handler): the same
    // error line as the disk and background pages, not a silent button.
    void revealWithNothingToShowItSaysSo() {
        append(log_, "");
        LogPage page(log_);
        page.show();
        auto* error = page.findChild<QLabel*>("revealError");
        QVERIFY(error && !error->isVisibleTo(&page));
        page.revealAction()->trigger();
        QTRY_VERIFY(error->isVisibleTo(&page));
        QCOMPARE(error->text(), RevealInFileManager::failureText());
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(LogPageTest)
#include "LogPageTest.moc"
