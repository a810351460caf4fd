// The processes page while processes come and go, over real child processes
// whose readings the test hands to the page: a click lands on the process
// that was under the pointer before a reading moved the rows, or on none; a
// quit of a process that has just ended says so; and a reading measures the
// cells of the rows it changed, not of the rows it only shifted.
#include "support/FixedReadings.hpp"
#include "support/ShellTestSupport.hpp"
#include "running/ProcessTableModel.hpp"
#include "running/ProcessesPage.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>

#include <mutex>

using namespace tolvane;

namespace {

// Counts the cells the table measures.
class CountingDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        ++measured;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    mutable int measured = 0;
};

ProcessRow made(int32_t pid, uint64_t mib, double cpu = 0) {
    ProcessRow r;
    r.id = std::to_string(pid) + "@1";
    r.pid = pid;
    r.name = "p" + std::to_string(pid);
    r.footprint = mib * 1048576;
    r.cpu = cpu;
    return r;
}

} // namespace

class ProcessesPageChurnTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    std::unique_ptr<Monitor> monitor_;
    std::vector<QProcess*> children_;
    // While it holds rows, the Monitor's readings are these instead of the live ones.
    std::shared_ptr<pagestest::FixedReadings> fixed_ = std::make_shared<pagestest::FixedReadings>();

    // Hands `rows` to the page as the next reading (a sample already under way may come first).
    void feed(const std::vector<ProcessRow>& rows) { fixed_->feed(*monitor_, rows); }
    void live() { fixed_->set(std::nullopt); }
    QProcess* start(const QStringList& args) {
        auto* p = new QProcess(this);
        p->start("sleep", args);
        if (!p->waitForStarted()) return nullptr;
        children_.push_back(p);
        return p;
    }
    // A sleeping child as a live reading lists it, with `mib` of RAM.
    std::optional<ProcessRow> child(const QString& seconds, uint64_t mib) {
        QProcess* p = start({seconds});
        if (!p) return std::nullopt;
        for (int attempt = 0; attempt < 5; ++attempt) {
            QSignalSpy spy(monitor_.get(), &Monitor::processesChanged);
            monitor_->sampleProcesses();
            if (!spy.wait(10000)) return std::nullopt;
            for (ProcessRow r : monitor_->processes().processes)
                if (r.pid == p->processId()) {
                    r.footprint = mib * 1048576;
                    return r;
                }
        }
        return std::nullopt;
    }
    // The page alone in a window at the screen's corner, the pointer away from it.
    ProcessesPage* open(QMainWindow& window) {
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight() - QPoint(2, 2));
        auto* page = new ProcessesPage(*monitor_);
        window.setCentralWidget(page);
        window.resize(900, 560);
        window.move(0, 0);
        window.show();
        return QTest::qWaitForWindowExposed(&window) ? page : nullptr;
    }
    // The pointer leaves the window; the rows catch up.
    static void away(QMainWindow& window, ProcessesPage* page) {
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight() - QPoint(2, 2));
        QTest::mouseMove(&window, QPoint(window.width() + 40, window.height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(!page->model().held(), ProcessesPage::holdAfterLeave + 3000);
    }
    static QPoint centreOf(ProcessesPage* page, const std::string& id) {
        return page->table()->visualRect(page->model().index(page->model().rowOf(id), 0)).center();
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        Monitor::Sources s = shelltest::sources(home_.path(), home_.path() + "/Tolvane.conf");
        pagestest::FixedReadings::install(fixed_, s);
        monitor_ = std::make_unique<Monitor>(s);
    }
    void cleanupTestCase() {
        for (QProcess* p : children_) {
            p->kill();
            p->waitForFinished();
        }
        monitor_.reset();
    }

    // The user looks at c and moves to it while a reading drops a, above it.
    // From the search field the rows hold still and the click lands on c;
    // from outside the window the rows have moved up under the arriving
    // pointer, and the press selects nothing (a plain click leaves nothing
    // selected, Ctrl keeps what was).
    void aClickLandsOnTheProcessAimedAt_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("selected");
        QTest::newRow("from the search field") << "search" << Qt::KeyboardModifiers() << "c";
        QTest::newRow("from outside, plain") << "outside" << Qt::KeyboardModifiers() << "";
        QTest::newRow("from outside, ctrl") << "outside" << Qt::KeyboardModifiers(Qt::ControlModifier) << "d";
    }
    void aClickLandsOnTheProcessAimedAt() {
        QFETCH(QString, from);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, selected);
        std::map<QChar, ProcessRow> rows;
        for (auto [letter, mib] : {std::pair{QChar('a'), 400}, {'b', 300}, {'c', 200}, {'d', 100}}) {
            const auto r = child(QString::number(640 + mib / 100), uint64_t(mib));
            QVERIFY(r);
            rows[letter] = *r;
        }
        auto back = qScopeGuard([this] { live(); });
        feed({rows['a'], rows['b'], rows['c'], rows['d']});
        QMainWindow window;
        ProcessesPage* page = open(window);
        QVERIFY(page);
        page->setSelection({rows['d'].id});
        const QPoint aimed = centreOf(page, rows['c'].id);
        if (from == "search") {
            QTest::mouseMove(page->searchField(), page->searchField()->rect().center());
            QTRY_VERIFY(page->model().held());
        } else {
            away(window, page);
        }
        feed({rows['b'], rows['c'], rows['d']});
        QTest::mouseMove(page->table()->viewport(), aimed);
        QTest::mouseClick(page->table()->viewport(), Qt::LeftButton, modifiers, aimed);
        const std::set<std::string> expected =
            selected.isEmpty() ? std::set<std::string>{} : std::set<std::string>{rows[selected[0]].id};
        QCOMPARE(page->selection(), expected);
        if (from == "outside" && !modifiers) {
            // A moment later the row is the user's to click.
            QTRY_VERIFY_WITH_TIMEOUT((QTest::mouseClick(page->table()->viewport(), Qt::LeftButton, {}, aimed),
                                      page->selection() == std::set<std::string>{rows['d'].id}),
                                     ProcessesPage::changedLately + 3000);
        }
    }

    // The selected process ends before any reading says so: the quit button
    // still offers it; pressing it hands nothing over, the footer says the
    // process has ended, the button goes grey and so does the row.
    void aQuitOfAnEndedProcessSaysSo() {
        const auto r = child("651", 100);
        QVERIFY(r);
        QProcess* gone = children_.back();
        auto back = qScopeGuard([this] { live(); });
        feed({*r});
        QMainWindow window;
        ProcessesPage* page = open(window);
        QVERIFY(page);
        auto* quit = page->findChild<QPushButton*>("quitButton");
        auto* message = page->findChild<QLabel*>("footerMessage");
        page->setSelection({r->id});
        QCOMPARE(quit->text(), "Thoát sleep…");
        gone->kill();
        QVERIFY(gone->waitForFinished());
        QVERIFY(quit->isEnabled()); // no reading has come since
        QTest::mouseClick(quit, Qt::LeftButton);
        QVERIFY(!monitor_->pendingConfirmation());
        QCOMPARE(message->text(), "Tiến trình này đã kết thúc.");
        QVERIFY(!quit->isEnabled());
        QVERIFY(page->findChild<QLabel*>("footerLock")->isHidden());
        QVERIFY(page->model().ended(page->model().rowOf(r->id)));
    }

    // The table measures a cell when its text changes or its row comes in;
    // a process that starts or ends above many others measures no other row.
    void aReadingMeasuresOnlyTheRowsItChanged() {
        std::vector<ProcessRow> rows;
        for (int32_t pid = 4194000; pid < 4194040; ++pid) rows.push_back(made(pid, uint64_t(4194100 - pid)));
        auto back = qScopeGuard([this] { live(); });
        feed(rows);
        QMainWindow window;
        ProcessesPage* page = open(window);
        QVERIFY(page);
        // The cells are measured by now; the delegate counts from here on.
        auto* delegate = new CountingDelegate(page->table());
        page->table()->setItemDelegate(delegate);
        away(window, page);
        QCoreApplication::processEvents();
        struct Step {
            const char* what;
            std::function<void()> change;
            int cells;
        };
        const int columns = page->model().columnCount();
        const std::vector<Step> steps = {
            {"the largest starts", [&] { rows.insert(rows.begin(), made(4193999, 9000)); }, columns},
            {"one CPU changes", [&] { rows[20].cpu = 42; }, 1},
            {"the largest ends", [&] { rows.erase(rows.begin()); }, 0},
            {"one grows to the top", [&] { rows[30].footprint = 9000ull * 1048576; }, 1},
        };
        for (const Step& step : steps) {
            step.change();
            delegate->measured = 0;
            feed(rows);
            QCoreApplication::processEvents(); // the fitting waits for the event loop
            QVERIFY2(delegate->measured == step.cells,
                     qPrintable(QString("%1: %2 cells measured").arg(step.what).arg(delegate->measured)));
        }
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(ProcessesPageChurnTest)
#include "ProcessesPageChurnTest.moc"
