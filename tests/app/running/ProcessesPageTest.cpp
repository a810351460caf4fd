// The processes table's rows (search, stable sort, the 400 cap, group names)
// and the processes page over real child processes: selection, footer,
// context menu and the hand-over to the quit confirmation.
#include "support/ShellTestSupport.hpp"
#include "running/ProcessTableModel.hpp"
#include "running/ProcessesPage.hpp"
#include "processes/ProcessClassifier.hpp"
#include "processes/ProcessGuard.hpp"
#include "widgets/AppAppearance.hpp"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

using namespace tolvane;

namespace {

ProcessRow row(int32_t pid, std::string name, WorkCategory group = WorkCategory::other, std::string item = {},
               std::optional<uint64_t> footprint = {}, double cpu = 0) {
    ProcessRow r;
    r.id = std::to_string(pid) + "@1";
    r.pid = pid;
    r.name = std::move(name);
    r.kind = {group, std::move(item)};
    r.footprint = footprint;
    r.cpu = cpu;
    return r;
}

std::vector<int32_t> pids(const std::vector<ProcessRow>& rows) {
    std::vector<int32_t> out;
    for (const ProcessRow& r : rows) out.push_back(r.pid);
    return out;
}

} // namespace

class ProcessesPageTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    std::unique_ptr<Monitor> monitor_;
    std::vector<QProcess*> children_;

    QProcess* start(const QString& program, const QStringList& args) {
        auto* p = new QProcess(this);
        p->start(program, args);
        if (!p->waitForStarted()) return nullptr;
        children_.push_back(p);
        return p;
    }
    // Samples until the snapshot holds `pid`; its row.
    std::optional<ProcessRow> sampled(int64_t pid) {
        auto find = [&]() -> std::optional<ProcessRow> {
            for (const ProcessRow& r : monitor_->processes().processes)
                if (r.pid == pid) return r;
            return std::nullopt;
        };
        // A sample already under way may predate the child: ask again until it shows.
        for (int attempt = 0; attempt < 5; ++attempt) {
            QSignalSpy spy(monitor_.get(), &Monitor::processesChanged);
            monitor_->sampleProcesses();
            if (!spy.wait(10000)) return std::nullopt;
            if (auto found = find()) return found;
        }
        return find();
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        Monitor::Sources s = shelltest::sources(home_.path(), home_.path() + "/Tolvane.conf");
        s.analyse = Monitor::Sources::live().analyse;
        monitor_ = std::make_unique<Monitor>(s);
    }
    void cleanupTestCase() {
        for (QProcess* p : children_) {
            p->kill();
            p->waitForFinished();
        }
        monitor_.reset();
    }

    void search_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<std::vector<int32_t>>("found");
        QTest::newRow("empty shows all") << QString() << std::vector<int32_t>{7, 8, 9, 123, 1234};
        QTest::newRow("name, any case") << "chrome" << std::vector<int32_t>{7};
        QTest::newRow("category") << QString::fromStdString(WorkCategories::name(WorkCategory::browsers))
                                  << std::vector<int32_t>{7, 8};
        QTest::newRow("exact pid, digits in names") << "123" << std::vector<int32_t>{9, 123};
        QTest::newRow("untrimmed") << " 123" << std::vector<int32_t>{};
        QTest::newRow("nothing") << "zzz" << std::vector<int32_t>{};
    }
    void search() {
        QFETCH(QString, search);
        QFETCH(std::vector<int32_t>, found);
        const std::vector<ProcessRow> rows = {row(123, "a"), row(1234, "b"),
                                              row(7, "Google Chrome", WorkCategory::browsers),
                                              row(8, "Safari", WorkCategory::browsers), row(9, "x123y")};
        // Sorted by pid so the expected lists read in one order.
        QCOMPARE(pids(ProcessTableModel::shown(rows, search, ProcessTableModel::pid, Qt::AscendingOrder)), found);
    }

    void stableSortAndReversal() {
        const std::vector<ProcessRow> rows = {
            row(5, "b", WorkCategory::other, {}, 100), row(3, "a", WorkCategory::other, {}, {}),
            row(4, "c", WorkCategory::other, {}, 100), row(2, "d", WorkCategory::other, {}, 300)};
        // RAM descending (the default): ties keep snapshot order, absent footprint last.
        QCOMPARE(pids(ProcessTableModel::shown(rows, {}, ProcessTableModel::ram, Qt::DescendingOrder)),
                 (std::vector<int32_t>{2, 5, 4, 3}));
        QCOMPARE(pids(ProcessTableModel::shown(rows, {}, ProcessTableModel::ram, Qt::AscendingOrder)),
                 (std::vector<int32_t>{3, 5, 4, 2}));
        QCOMPARE(pids(ProcessTableModel::shown(rows, {}, ProcessTableModel::name, Qt::DescendingOrder)),
                 (std::vector<int32_t>{2, 4, 5, 3}));

        ProcessTableModel model;
        model.setRows(rows);
        QCOMPARE(model.data(model.index(3, ProcessTableModel::ram), Qt::DisplayRole).toString(), "-");
        QCOMPARE(model.data(model.index(0, ProcessTableModel::pid), Qt::DisplayRole).toString(), "2");
    }

    void capsAt400() {
        std::vector<ProcessRow> rows;
        for (int32_t pid = 650; pid >= 1; --pid) rows.push_back(row(pid, "p", WorkCategory::other, {}, uint64_t(pid)));
        ProcessTableModel model;
        model.setRows(rows);
        QCOMPARE(model.rowCount(), 400);
        model.sort(ProcessTableModel::pid, Qt::AscendingOrder);
        QCOMPARE(model.rows().front().pid, 1);
        QCOMPARE(model.rows().back().pid, 400);
        model.setSearch("nothing");
        QCOMPARE(model.rowCount(), 0);
    }

    void groupNames() {
        const QString browsers = QString::fromStdString(WorkCategories::name(WorkCategory::browsers));
        QCOMPARE(ProcessTableModel::groupName(row(1, "x", WorkCategory::browsers, "Safari")), browsers + " · Safari");
        QCOMPARE(ProcessTableModel::groupName(row(1, "x", WorkCategory::system, ItemName::system())),
                 QString::fromStdString(WorkCategories::name(WorkCategory::system)));
        QCOMPARE(ProcessTableModel::groupName(row(1, "x", WorkCategory::other, "whatever")),
                 QString::fromStdString(WorkCategories::name(WorkCategory::other)));
    }

    // Own sleep children, pid 1 and a process of another user, selected together.
    void quitsOnlyWhatMayStop() {
        QProcess* mine = start("sleep", {"600"});
        QProcess* mine2 = start("sleep", {"601"});
        QProcess* other = start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "sleep", "602"});
        QVERIFY(mine && mine2 && other);
        const auto a = sampled(mine->processId());
        QVERIFY(a);
        const auto b = sampled(mine2->processId());
        const auto init = sampled(1);
        const auto foreign = sampled(other->processId());
        QVERIFY(b && init && foreign);

        QMainWindow window;
        auto* page = new ProcessesPage(*monitor_);
        window.setCentralWidget(page);
        window.resize(900, 560);
        window.show();
        auto* search = window.findChild<QLineEdit*>("processSearch");
        QVERIFY(search);
        auto* message = page->findChild<QLabel*>("footerMessage");
        auto* skipped = page->findChild<QLabel*>("footerSkipped");
        auto* lock = page->findChild<QLabel*>("footerLock");
        auto* quit = page->findChild<QPushButton*>("quitButton");

        // Nothing selected: the hint and a disabled button.
        QVERIFY(message->text().contains("Ctrl"));
        QVERIFY(!quit->isEnabled());

        // Found by its exact pid.
        search->setText(QString::number(a->pid));
        QVERIFY(page->model().rowOf(a->id) >= 0);
        page->table()->selectRow(page->model().rowOf(a->id));
        QCOMPARE(page->selection(), (std::set<std::string>{a->id}));
        QCOMPARE(quit->text(), QString("Thoát %1…").arg(QString::fromStdString(a->name)));

        // pid 1 alone: the lock and the guard's reason.
        page->setSelection({init->id});
        QVERIFY(!lock->isHidden());
        QCOMPARE(message->text(), QString::fromStdString(ProcessGuard::reason(*init, getpid()).value_or("")));
        QVERIFY(!quit->isEnabled());
        auto* menu = page->menuFor({init->id});
        QCOMPARE(menu->findChild<QAction*>("menuQuit")->text(), "Thoát 0 tiến trình…");
        QVERIFY(!menu->findChild<QAction*>("menuQuit")->isEnabled());
        QVERIFY(menu->findChild<QAction*>("menuReason"));

        // Another user's process alone: "cannot quit" with the lock.
        page->setSelection({foreign->id});
        QVERIFY(!lock->isHidden());
        QVERIFY(!quit->isEnabled());

        // Mixed: two of ours, pid 1 and another user's; a search hides one of ours.
        search->setText(QString::number(a->pid));
        page->setSelection({a->id, b->id, init->id, foreign->id});
        QVERIFY(lock->isHidden());
        QVERIFY(message->text().startsWith("Đã chọn 2 tiến trình"));
        QCOMPARE(skipped->text(), "2 mục bị bỏ qua");
        QCOMPARE(quit->text(), "Thoát 2 tiến trình…");
        quit->click();
        QVERIFY(monitor_->pendingConfirmation());
        std::set<std::string> handed;
        for (const QuitCandidate& c : *monitor_->pendingConfirmation()) handed.insert(c.id);
        QCOMPARE(handed, (std::set<std::string>{"pid:" + a->id, "pid:" + b->id}));
        monitor_->setPendingConfirmation(std::nullopt);

        // The context menu over a mixed selection hands on only the stoppable row.
        menu = page->menuFor({a->id, init->id, foreign->id});
        QAction* menuQuit = menu->findChild<QAction*>("menuQuit");
        QCOMPARE(menuQuit->text(), QString("Thoát %1…").arg(QString::fromStdString(a->name)));
        menuQuit->trigger();
        QVERIFY(monitor_->pendingConfirmation());
        QCOMPARE(monitor_->pendingConfirmation()->size(), size_t(1));
        QCOMPARE(monitor_->pendingConfirmation()->front().id, "pid:" + a->id);
        monitor_->setPendingConfirmation(std::nullopt);

        // The selection survives a new sample; the shown selected row stays selected.
        search->clear();
        page->setSelection({a->id, b->id});
        QSignalSpy spy(monitor_.get(), &Monitor::processesChanged);
        monitor_->sampleProcesses();
        QVERIFY(spy.wait(10000));
        QCOMPARE(page->selection(), (std::set<std::string>{a->id, b->id}));
        QCOMPARE(page->table()->selectionModel()->selectedRows().size(), 2);

        // A process that ended stops counting.
        mine2->kill();
        mine2->waitForFinished();
        QVERIFY(!ProcessesPage::canStop(*b));
        page->setSelection({a->id, b->id});
        QCOMPARE(skipped->text(), "1 mục bị bỏ qua");

        // The tool bar goes with the page.
        delete page;
        QVERIFY(!window.findChild<QToolBar*>("processesToolBar"));
    }

    void pictures() {
        QProcess* child = start("sleep", {"603"});
        QVERIFY(child);
        const auto mine = sampled(child->processId());
        QVERIFY(mine);
        QDir().mkpath(TOLVANE_BINARY_DIR "/screens");
        for (auto [appearance, suffix] :
             {std::pair{AppAppearance::light, "-light.png"}, std::pair{AppAppearance::dark, "-dark.png"}}) {
            AppAppearances::apply(appearance);
            QMainWindow window;
            auto* page = new ProcessesPage(*monitor_);
            window.setCentralWidget(page);
            window.resize(900, 560);
            window.show();
            // The tool bar's search narrows the table to sleeping children; ours is selected.
            window.findChild<QLineEdit*>("processSearch")->setText("sleep");
            QVERIFY(page->model().rowOf(mine->id) >= 0);
            page->setSelection({mine->id});
            QCoreApplication::processEvents();
            QVERIFY(window.grab().save(QString(TOLVANE_BINARY_DIR) + "/screens/processes" + suffix));
        }
        AppAppearances::apply(AppAppearance::system);
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(ProcessesPageTest)
#include "ProcessesPageTest.moc"
