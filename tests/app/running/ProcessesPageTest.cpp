// The processes table's rows (search, stable sort, the 400 cap, group names,
// rows held in place), and the processes page over real child processes:
// selection by process identity across readings that re-sort, the order held
// under the pointer (never an empty table held, even before the first
// reading), selection by clicks as in any list, the footer naming what will be
// quit and what a search hides, context menu, the hand-over to the quit
// confirmation, rows a quit ended, columns as wide as their texts, and sizes
// in the footer kept whole in the narrowest window.
#include "support/FixedReadings.hpp"
#include "support/ShellTestSupport.hpp"
#include "running/ProcessTableModel.hpp"
#include "running/ProcessesPage.hpp"
#include "processes/ProcessClassifier.hpp"
#include "processes/ProcessGuard.hpp"
#include "services/AppLanguage.hpp"
#include "shell/MainWindow.hpp"
#include "widgets/AppAppearance.hpp"
#include "widgets/TableColumns.hpp"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QHelpEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTest>
#include <QToolBar>
#include <QToolTip>
#include <QScopeGuard>

#include <condition_variable>
#include <mutex>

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

// Holds the analysis thread until opened.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    void wait() {
        std::unique_lock guard(lock);
        changed.wait(guard, [this] { return open; });
    }
    void release() {
        std::lock_guard guard(lock);
        open = true;
        changed.notify_all();
    }
};

// A right-click as the window system delivers it: the press, the context
// menu it triggers, then the release.
void rightClick(QWidget* widget, QPoint at) {
    QTest::mousePress(widget, Qt::RightButton, {}, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &menu);
    QTest::mouseRelease(widget, Qt::RightButton, {}, at);
}

// The pointer leaves the window (the page holds its rows while the pointer is anywhere over it).
void pointerAway(QWidget& window) { QTest::mouseMove(&window, QPoint(window.width() + 40, window.height() / 2)); }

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
    // While it holds rows, the Monitor's readings are these instead of the live ones.
    std::shared_ptr<pagestest::FixedReadings> fixed_ = std::make_shared<pagestest::FixedReadings>();
    std::map<QChar, ProcessRow> four_; // four sleeping children, a to d, largest first

    static ProcessRow sized(ProcessRow r, uint64_t mib) {
        r.footprint = mib * 1048576;
        return r;
    }
    // The children a to d, started and sampled on first use.
    const std::map<QChar, ProcessRow>& four() {
        if (four_.empty()) {
            uint64_t mib = 400;
            for (QChar letter : QString("abcd")) {
                QProcess* child = start("sleep", {QString::number(620 + letter.unicode() - 'a')});
                const auto sampledRow = child ? sampled(child->processId()) : std::nullopt;
                if (!sampledRow) return four_;
                four_[letter] = sized(*sampledRow, mib);
                mib -= 100;
            }
        }
        return four_;
    }

    // Hands `rows` to the page as the next reading (a sample already under way may come first).
    void feed(const std::vector<ProcessRow>& rows) { fixed_->feed(*monitor_, rows); }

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
        pagestest::FixedReadings::install(fixed_, s);
        monitor_ = std::make_unique<Monitor>(s);
        // The start-up reading reaches the page through the event loop, which has not run yet.
        ProcessesPage early(*monitor_);
        QCOMPARE(early.findChild<QLabel*>("processesNote")->text(), "Đang đọc…");
        QVERIFY(!early.findChild<QLabel*>("processesNote")->isHidden());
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
        // A first click on the sizes sorts the largest first, on names and pids the smallest.
        for (auto [column, order] : {std::pair{ProcessTableModel::ram, Qt::DescendingOrder},
                                     {ProcessTableModel::cpu, Qt::DescendingOrder},
                                     {ProcessTableModel::name, Qt::AscendingOrder},
                                     {ProcessTableModel::pid, Qt::AscendingOrder}})
            QCOMPARE(model.headerData(column, Qt::Horizontal, Qt::InitialSortOrderRole).toInt(), int(order));
    }

    // Held, a reading updates values in place: the order, ended rows (dimmed,
    // not selectable) and the absence of new ones stay until the hold ends.
    void heldRowsKeepTheirPlace() {
        ProcessTableModel model;
        model.setRows({row(1, "a", WorkCategory::other, {}, 300), row(2, "b", WorkCategory::other, {}, 200),
                       row(3, "c", WorkCategory::other, {}, 100)});
        QCOMPARE(pids(model.rows()), (std::vector<int32_t>{1, 2, 3}));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setHeld(true);
        model.setRows({row(3, "c", WorkCategory::other, {}, 900), row(2, "b", WorkCategory::other, {}, 200),
                       row(4, "d", WorkCategory::other, {}, 500)});
        QCOMPARE(resets.size(), 0);
        QCOMPARE(pids(model.rows()), (std::vector<int32_t>{1, 2, 3}));
        QCOMPARE(model.rows()[2].footprint, std::optional<uint64_t>(900));
        QVERIFY(model.ended(0) && !model.ended(1) && !model.ended(2));
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsSelectable));
        QVERIFY(model.flags(model.index(1, 0)) & Qt::ItemIsSelectable);
        // A search is the user's own doing: it applies at once.
        model.setSearch("b");
        QCOMPARE(pids(model.rows()), (std::vector<int32_t>{2}));
        model.setSearch({});
        QCOMPARE(pids(model.rows()), (std::vector<int32_t>{3, 4, 2}));
        model.setRows({row(2, "b", WorkCategory::other, {}, 950), row(3, "c", WorkCategory::other, {}, 900)});
        QCOMPARE(pids(model.rows()), (std::vector<int32_t>{3, 4, 2}));
        model.setHeld(false);
        QCOMPARE(pids(model.rows()), (std::vector<int32_t>{2, 3}));
        QVERIFY(!model.ended(0) && !model.ended(1));
    }

    // A reading follows each process: it tells the view only the cells whose
    // texts read differently, the rows that left, moved or came in, so a
    // still machine repaints nothing and a process that starts or ends above
    // others touches none of them; the rows are never reset.
    void aReadingChangesOnlyWhatReadsDifferently() {
        const uint64_t mib = 1048576;
        auto p = [&](int32_t pid, uint64_t footprint, double cpu = 0) {
            return row(pid, "p" + std::to_string(pid), WorkCategory::other, {}, footprint, cpu);
        };
        ProcessTableModel model;
        model.setRows({p(1, 300 * mib), p(2, 200 * mib), p(3, 100 * mib)});
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        using Range = std::optional<std::pair<int, int>>;
        struct Step {
            const char* what;
            std::vector<ProcessRow> rows;
            std::vector<std::pair<int, int>> changed; // row and column of each changed cell
            Range inserted, removed;                  // first and last row
            Range moved = {};                         // the row and the row it went before
        };
        const std::vector<Step> steps = {
            {"the same reading", {p(1, 300 * mib), p(2, 200 * mib), p(3, 100 * mib)}, {}, {}, {}},
            {"a change the texts do not show",
             {p(1, 300 * mib + 1), p(2, 200 * mib, 0.01), p(3, 100 * mib)},
             {},
             {},
             {}},
            {"one row's RAM",
             {p(1, 300 * mib + 1), p(2, 200 * mib), p(3, 120 * mib)},
             {{2, ProcessTableModel::ram}},
             {},
             {}},
            {"one row's CPU",
             {p(1, 300 * mib + 1), p(2, 200 * mib, 12.5), p(3, 120 * mib)},
             {{1, ProcessTableModel::cpu}},
             {},
             {}},
            {"two rows swap",
             {p(1, 300 * mib), p(2, 400 * mib, 12.5), p(3, 120 * mib)},
             {{0, ProcessTableModel::ram}},
             {},
             {},
             {{0, 2}}},
            {"a process starts",
             {p(1, 300 * mib), p(2, 400 * mib, 12.5), p(3, 120 * mib), p(4, 10 * mib)},
             {},
             {{3, 3}},
             {}},
            {"a process starts above the others",
             {p(1, 300 * mib), p(2, 400 * mib, 12.5), p(3, 120 * mib), p(4, 10 * mib), p(5, 900 * mib)},
             {},
             {{0, 0}},
             {}},
            {"the first two end", {p(1, 300 * mib), p(3, 120 * mib), p(4, 10 * mib)}, {}, {}, {{0, 1}}},
            {"the last grows to the top, another changes",
             {p(1, 300 * mib, 3), p(3, 120 * mib), p(4, 500 * mib)},
             {{0, ProcessTableModel::ram}, {1, ProcessTableModel::cpu}},
             {},
             {},
             {{2, 0}}},
        };
        for (const Step& step : steps) {
            for (QSignalSpy* spy : {&changes, &inserted, &removed, &moved}) spy->clear();
            model.setRows(step.rows);
            QVERIFY2(pids(model.rows()) ==
                         pids(ProcessTableModel::shown(step.rows, {}, ProcessTableModel::ram, Qt::DescendingOrder)),
                     step.what);
            std::vector<std::pair<int, int>> changed;
            for (const QList<QVariant>& signal : changes) {
                QVERIFY2(signal[0].toModelIndex() == signal[1].toModelIndex(), step.what);
                changed.emplace_back(signal[0].toModelIndex().row(), signal[0].toModelIndex().column());
            }
            QVERIFY2(changed == step.changed, step.what);
            auto range = [](const QSignalSpy& spy, int last) -> Range {
                if (spy.isEmpty()) return std::nullopt;
                return std::pair{spy.front()[1].toInt(), spy.front()[last].toInt()};
            };
            QVERIFY2(range(inserted, 2) == step.inserted && inserted.size() <= 1, step.what);
            QVERIFY2(range(removed, 2) == step.removed && removed.size() <= 1, step.what);
            QVERIFY2(range(moved, 4) == step.moved && moved.size() <= 1, step.what);
        }
        QCOMPARE(resets.size(), 0);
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
        // Under a name of their own, so that a search shows them whatever
        // else the machine runs (the table shows the largest 400).
        const QString nap = home_.path() + "/tolvane-nap";
        QVERIFY(QFile::exists(nap) || QFile::copy("/bin/sleep", nap));
        QVERIFY(QFile::setPermissions(nap, QFile::ReadOwner | QFile::ExeOwner));
        QProcess* mine = start(nap, {"600"});
        QProcess* mine2 = start(nap, {"601"});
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
        QVERIFY(message->text().contains(QString("tolvane-nap (PID %1)").arg(b->pid)));
        // pid 1, the other user's and b do not match the search.
        QCOMPARE(skipped->text(), "2 mục bị bỏ qua · 3 mục đang ẩn theo tìm kiếm");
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
        search->setText("tolvane-nap");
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

    // Two readings in which the selected process moves rows; a reading that
    // would re-sort while the pointer is over the table; a selection a search
    // hides; a selected process that ends.
    void selectionFollowsTheProcess() {
        QProcess* pa = start("sleep", {"610"});
        QProcess* pb = start("sleep", {"611"});
        QProcess* pc = start("sleep", {"612"});
        QVERIFY(pa && pb && pc);
        auto a = sampled(pa->processId());
        auto b = sampled(pb->processId());
        auto c = sampled(pc->processId());
        QVERIFY(a && b && c);
        auto live = qScopeGuard([this] { fixed_->set(std::nullopt); });
        auto sized = [](ProcessRow r, uint64_t mib) {
            r.footprint = mib * 1048576;
            return r;
        };
        feed({sized(*a, 300), sized(*b, 200), sized(*c, 100)});

        QMainWindow window;
        auto* page = new ProcessesPage(*monitor_);
        window.setCentralWidget(page);
        window.resize(900, 560);
        window.move(0, 0);
        // The pointer rests away from the window: a reading re-sorts.
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight() - QPoint(2, 2));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* message = page->findChild<QLabel*>("footerMessage");
        auto* skipped = page->findChild<QLabel*>("footerSkipped");
        auto* quit = page->findChild<QPushButton*>("quitButton");
        QTableView* table = page->table();
        auto selectedRows = [&] {
            std::vector<int> out;
            for (const QModelIndex& i : table->selectionModel()->selectedRows()) out.push_back(i.row());
            std::sort(out.begin(), out.end());
            return out;
        };
        QCOMPARE(page->model().rowOf(b->id), 1);
        table->selectRow(1);
        QCOMPARE(page->selection(), (std::set<std::string>{b->id}));
        const QString bLabel = QString("sleep (PID %1)").arg(b->pid);
        QVERIFY2(message->text().contains(bLabel), qPrintable(message->text()));

        // b grows and moves to the top: still b, on its new row.
        feed({sized(*a, 300), sized(*b, 500), sized(*c, 100)});
        QCOMPARE(page->model().rowOf(b->id), 0);
        QCOMPARE(page->selection(), (std::set<std::string>{b->id}));
        QCOMPARE(selectedRows(), std::vector<int>{0});
        QVERIFY(message->text().contains(bLabel));

        // The pointer over the table: c outgrows both, but the rows stay; the value changes in place.
        QTest::mouseMove(table->viewport(), QPoint(40, 10));
        QTRY_VERIFY(page->model().held());
        feed({sized(*a, 300), sized(*b, 500), sized(*c, 900)});
        QCOMPARE(pids(page->model().rows()), (std::vector<int32_t>{b->pid, a->pid, c->pid}));
        QCOMPARE(page->model().data(page->model().index(2, ProcessTableModel::ram), Qt::DisplayRole).toString(),
                 "900 MB");
        QCOMPARE(selectedRows(), std::vector<int>{0});
        // The user clicks the row aimed at: a, on the row where it was seen
        // (once it has been there long enough to be seen: until then a press
        // on it selects nothing).
        const QPoint aRow = table->visualRect(page->model().index(1, 0)).center();
        QTRY_VERIFY_WITH_TIMEOUT((QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, aRow),
                                  page->selection() == std::set<std::string>{a->id}),
                                 ProcessesPage::changedLately + 3000);
        // The pointer leaves: the order catches up a moment later, the selection stays.
        pointerAway(window);
        QTRY_VERIFY_WITH_TIMEOUT(!page->model().held(), ProcessesPage::holdAfterLeave + 3000);
        QCOMPARE(pids(page->model().rows()), (std::vector<int32_t>{c->pid, b->pid, a->pid}));
        QCOMPARE(page->selection(), (std::set<std::string>{a->id}));
        QCOMPARE(selectedRows(), std::vector<int>{2});

        // A search hides one of two selected: the footer names both and says one is hidden;
        // the confirmation gets exactly the selected identities.
        page->setSelection({a->id, c->id});
        window.findChild<QLineEdit*>("processSearch")->setText(QString::number(a->pid));
        QCOMPARE(pids(page->model().rows()), std::vector<int32_t>{a->pid});
        QVERIFY2(message->text().contains(QString("sleep (PID %1)").arg(a->pid)) &&
                     message->text().contains(QString("sleep (PID %1)").arg(c->pid)),
                 qPrintable(message->text()));
        QCOMPARE(skipped->text(), "1 mục đang ẩn theo tìm kiếm");
        QVERIFY(!skipped->isHidden());
        QCOMPARE(quit->text(), "Thoát 2 tiến trình…");
        quit->click();
        QVERIFY(monitor_->pendingConfirmation());
        std::vector<ProcessIdentity> handed;
        for (const QuitCandidate& candidate : *monitor_->pendingConfirmation()) {
            const auto* method = std::get_if<QuitCandidate::QuitMethod::Processes>(&candidate.quitMethod.value);
            QVERIFY(method);
            handed.insert(handed.end(), method->identities.begin(), method->identities.end());
        }
        // In snapshot order: a, then c.
        QVERIFY(handed == (std::vector<ProcessIdentity>{ProcessIdentity(a->pid, a->startDate, a->startTicks),
                                                        ProcessIdentity(c->pid, c->startDate, c->startTicks)}));
        monitor_->setPendingConfirmation(std::nullopt);
        window.findChild<QLineEdit*>("processSearch")->clear();
        QVERIFY(skipped->isHidden());

        // c ends: it leaves the selection with its process.
        pc->kill();
        pc->waitForFinished();
        feed({sized(*a, 300), sized(*b, 500)});
        QCOMPARE(page->selection(), (std::set<std::string>{a->id}));
        QVERIFY(message->text().contains(QString("sleep (PID %1)").arg(a->pid)));
    }

    // The amounts, the PIDs and the headers are whole at the narrowest
    // window; a name longer than the row is cut with its whole text as the
    // tooltip, and with room the name column takes the spare width.
    void columnsFitTheirTexts() {
        auto live = qScopeGuard([this] { fixed_->set(std::nullopt); });
        const std::string longName = "a-worker-with-a-name-far-too-long-for-any-window-" + std::string(80, 'x');
        feed({row(4194301, longName, WorkCategory::otherDev, "Python", 1234567890123, 812.5),
              row(4194302, "bash", WorkCategory::other, {}, 1048576, 0)});
        QMainWindow window;
        auto* page = new ProcessesPage(*monitor_);
        window.setCentralWidget(page);
        window.resize(510, 400); // the detail beside the sidebar at 720 px
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableView* table = page->table();
        auto* columns = page->findChild<TableColumns*>();
        QVERIFY(columns);
        QHeaderView* header = table->horizontalHeader();
        QTRY_COMPARE(header->length(), table->viewport()->width());
        const int longRow = page->model().rowOf("4194301@1");
        QVERIFY(longRow >= 0);
        QVERIFY(columns->elided(page->model().index(longRow, ProcessTableModel::name)));
        for (int c = 0; c < page->model().columnCount(); ++c) {
            QVERIFY2(table->columnWidth(c) >= header->sectionSizeHint(c), qPrintable(QString::number(c)));
            if (c != ProcessTableModel::name && c != ProcessTableModel::group)
                for (int r = 0; r < 2; ++r) QVERIFY(!columns->elided(page->model().index(r, c)));
        }
        QToolTip::hideText();
        const QRect cell = table->visualRect(page->model().index(longRow, ProcessTableModel::name));
        QHelpEvent help(QEvent::ToolTip, cell.center(), table->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(table->viewport(), &help);
        QCOMPARE(QToolTip::text(), QString::fromStdString(longName));

        feed({row(4194301, "node", WorkCategory::otherDev, "Node", 1234567890123, 812.5),
              row(4194302, "bash", WorkCategory::other, {}, 1048576, 0)});
        QTRY_VERIFY(table->columnWidth(ProcessTableModel::name) >
                    TableColumns::wantedWidth(table, ProcessTableModel::name));
        for (int c = 1; c < page->model().columnCount(); ++c)
            QVERIFY(table->columnWidth(ProcessTableModel::name) >= table->columnWidth(c));
    }

    // A window that opens on the page gives the table the keys; the search
    // field (and its blinking cursor) waits until the user goes there.
    void theTableTakesTheKeys() {
        QMainWindow window;
        auto* page = new ProcessesPage(*monitor_);
        window.setCentralWidget(page);
        window.resize(900, 560);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(QApplication::focusWidget(), page->table());
        QTest::keyClick(&window, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), page->searchField());
    }

    // A search that finds nothing says so (before the first reading: initTestCase).
    void emptyTableSaysWhy() {
        QMainWindow window;
        auto* page = new ProcessesPage(*monitor_);
        window.setCentralWidget(page);
        window.resize(900, 560);
        window.show();
        auto* note = page->findChild<QLabel*>("processesNote");
        QVERIFY(note);
        QVERIFY(note->isHidden()); // the Monitor has read processes by now
        window.findChild<QLineEdit*>("processSearch")->setText("no-such-process-name");
        QVERIFY(!note->isHidden());
        QCOMPARE(note->text(), "Không có tiến trình nào khớp “no-such-process-name”.");
    }

    // The pointer rests over the table from before the first reading: the
    // rows that reading brings show at once, and no line covers them.
    void rowsShowUnderThePointerBeforeTheFirstReading() {
        auto gate = std::make_shared<Gate>();
        Monitor::Sources s = shelltest::sources(home_.path(), home_.path() + "/Early.conf");
        s.analyse = [gate](std::optional<pid_t>, TimePoint at) {
            gate->wait();
            ProcessSnapshot snapshot;
            snapshot.timestamp = at;
            snapshot.processes = {row(4194301, "alpha", WorkCategory::other, {}, 300 * 1048576ull),
                                  row(4194302, "beta", WorkCategory::other, {}, 200 * 1048576ull)};
            return snapshot;
        };
        auto early = std::make_unique<Monitor>(s);
        auto done = qScopeGuard([&] {
            gate->release();
            early.reset();
        });
        QMainWindow window;
        auto* page = new ProcessesPage(*early);
        window.setCentralWidget(page);
        window.resize(900, 560);
        window.move(0, 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* note = page->findChild<QLabel*>("processesNote");
        QCOMPARE(note->text(), "Đang đọc…");
        QVERIFY(note->isVisible());
        QTest::mouseMove(page->table()->viewport(), QPoint(60, 40));
        QTRY_VERIFY(page->model().held());
        QSignalSpy read(early.get(), &Monitor::processesChanged);
        gate->release();
        QVERIFY(read.wait(10000));
        QCOMPARE(page->model().rowCount(), 2);
        QVERIFY(page->model().held());
        QVERIFY(note->isHidden());
        // The pointer leaves: the rows stay, the line stays away.
        pointerAway(window);
        QTRY_VERIFY_WITH_TIMEOUT(!page->model().held(), ProcessesPage::holdAfterLeave + 3000);
        QCOMPARE(page->model().rowCount(), 2);
        QVERIFY(note->isHidden());
    }

    // Nothing matches the search while the pointer holds the table; a reading
    // brings a match: it shows at once and the line saying nothing matched goes.
    void aMatchArrivesUnderThePointer() {
        auto live = qScopeGuard([this] { fixed_->set(std::nullopt); });
        const ProcessRow alpha = row(4194301, "alpha", WorkCategory::other, {}, 300 * 1048576ull);
        feed({alpha});
        QMainWindow window;
        auto* page = new ProcessesPage(*monitor_);
        window.setCentralWidget(page);
        window.resize(900, 560);
        window.move(0, 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* note = page->findChild<QLabel*>("processesNote");
        window.findChild<QLineEdit*>("processSearch")->setText("gamma");
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), "Không có tiến trình nào khớp “gamma”.");
        QTest::mouseMove(page->table()->viewport(), QPoint(60, 40));
        QTRY_VERIFY(page->model().held());
        feed({alpha, row(4194303, "gamma", WorkCategory::other, {}, 100 * 1048576ull)});
        QCOMPARE(pids(page->model().rows()), std::vector<int32_t>{4194303});
        QVERIFY(note->isHidden());
        pointerAway(window);
        QTRY_VERIFY_WITH_TIMEOUT(!page->model().held(), ProcessesPage::holdAfterLeave + 3000);
        QVERIFY(note->isHidden());
    }

    // Clicks select as in any list. Steps: click, ctrl or shift on a row;
    // right on a row (its menu opens) and esc; search for a row's pid, or
    // search alone to clear it; down (the arrow key). The rows are a to d,
    // largest first.
    void clicks_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("selected");
        QTest::newRow("a plain click selects its row alone") << "click a, click b"
                                                             << "b";
        QTest::newRow("ctrl adds") << "click a, ctrl c"
                                   << "a c";
        QTest::newRow("ctrl takes away") << "click a, ctrl c, ctrl a"
                                         << "c";
        QTest::newRow("shift extends") << "click a, shift c"
                                       << "a b c";
        QTest::newRow("a plain click drops what the search hides") << "click a, search c, click c, search"
                                                                   << "c";
        QTest::newRow("ctrl keeps what the search hides") << "click a, search c, ctrl c, search"
                                                          << "a c";
        QTest::newRow("right-click and esc keep the selection") << "click a, right c, esc"
                                                                << "a";
        QTest::newRow("right-click on a selected row keeps the rest") << "click a, ctrl b, right b, esc"
                                                                      << "a b";
        QTest::newRow("right-click and esc with nothing selected") << "right d, esc"
                                                                   << "";
        QTest::newRow("right-click and esc with a search between") << "click a, search c, right c, esc, search"
                                                                   << "a";
        QTest::newRow("an arrow key starts anew") << "click a, ctrl c, down"
                                                  << "d";
    }
    void clicks() {
        QFETCH(QString, steps);
        QFETCH(QString, selected);
        const auto& rows = four();
        QCOMPARE(rows.size(), size_t(4));
        auto live = qScopeGuard([this] { fixed_->set(std::nullopt); });
        feed({rows.at('a'), rows.at('b'), rows.at('c'), rows.at('d')});
        QMainWindow window;
        auto* page = new ProcessesPage(*monitor_);
        window.setCentralWidget(page);
        window.resize(900, 560);
        window.move(0, 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableView* table = page->table();
        auto* search = window.findChild<QLineEdit*>("processSearch");
        auto at = [&](QChar letter) {
            const int r = page->model().rowOf(rows.at(letter).id);
            return r < 0 ? QPoint(-1, -1) : table->visualRect(page->model().index(r, 0)).center();
        };
        QMenu* menu = nullptr;
        for (const QString& step : steps.split(", ")) {
            const QStringList words = step.split(' ');
            const QChar letter = words.size() > 1 ? words[1].at(0) : QChar();
            if (words[0] == "search") {
                search->setText(letter.isNull() ? QString() : QString::number(rows.at(letter).pid));
            } else if (words[0] == "esc") {
                QVERIFY(menu);
                QTest::keyClick(menu, Qt::Key_Escape);
                QTRY_VERIFY(!menu->isVisible());
            } else if (words[0] == "down") {
                QTest::keyClick(table, Qt::Key_Down);
            } else {
                QVERIFY2(at(letter).x() >= 0, qPrintable(step));
                const bool wasSelected = page->selection().count(rows.at(letter).id) > 0;
                const auto before = page->selection();
                const Qt::KeyboardModifiers modifiers = words[0] == "ctrl"    ? Qt::ControlModifier
                                                        : words[0] == "shift" ? Qt::ShiftModifier
                                                                              : Qt::NoModifier;
                if (words[0] == "right") rightClick(table->viewport(), at(letter));
                else QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, at(letter));
                if (words[0] == "right") {
                    QTRY_VERIFY((menu = page->findChild<QMenu*>("processMenu")) && menu->isVisible());
                    // While its menu is open the row it concerns shows selected, alone unless it was already.
                    QCOMPARE(page->selection(), wasSelected ? before : std::set<std::string>{rows.at(letter).id});
                }
            }
        }
        std::set<std::string> expected;
        for (const QString& letter : selected.split(' ', Qt::SkipEmptyParts)) expected.insert(rows.at(letter[0]).id);
        QCOMPARE(page->selection(), expected);
        // The table shows the selected rows that it lists.
        std::set<std::string> shown;
        for (const QModelIndex& index : table->selectionModel()->selectedRows())
            shown.insert(page->model().rows()[size_t(index.row())].id);
        std::set<std::string> listed;
        for (const std::string& id : expected)
            if (page->model().rowOf(id) >= 0) listed.insert(id);
        QCOMPARE(shown, listed);
    }

    // Rows of processes that ended leave the selection: at the next reading
    // (the row held under the pointer greyed and not selectable), or as soon
    // as the quit that ended them reports, before any reading says so.
    void endedProcessesLeaveTheSelection() {
        QProcess* pe = start("sleep", {"630"});
        QProcess* pf = start("sleep", {"631"});
        QProcess* pg = start("sleep", {"632"});
        QVERIFY(pe && pf && pg);
        const auto e = sampled(pe->processId());
        const auto f = sampled(pf->processId());
        const auto g = sampled(pg->processId());
        QVERIFY(e && f && g);
        auto live = qScopeGuard([this] { fixed_->set(std::nullopt); });
        feed({sized(*e, 300), sized(*f, 200), sized(*g, 100)});
        QMainWindow window;
        auto* page = new ProcessesPage(*monitor_);
        window.setCentralWidget(page);
        window.resize(900, 560);
        window.move(0, 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableView* table = page->table();
        auto* quit = page->findChild<QPushButton*>("quitButton");

        // g ends under the pointer: the next reading drops it from the selection, its row stays greyed.
        page->setSelection({e->id, g->id});
        QTest::mouseMove(table->viewport(), QPoint(60, 40));
        QTRY_VERIFY(page->model().held());
        pg->kill();
        pg->waitForFinished();
        feed({sized(*e, 300), sized(*f, 200)});
        QCOMPARE(page->selection(), (std::set<std::string>{e->id}));
        const int gRow = page->model().rowOf(g->id);
        QVERIFY(gRow >= 0 && page->model().ended(gRow));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          table->visualRect(page->model().index(gRow, 0)).center());
        QCOMPARE(page->selection(), (std::set<std::string>{e->id}));

        // e and f quit: they leave the selection when the quit reports, while
        // the readings (fixed here) still list them.
        page->setSelection({e->id, f->id});
        QCOMPARE(quit->text(), "Thoát 2 tiến trình…");
        quit->click();
        QVERIFY(monitor_->pendingConfirmation());
        const auto candidates = *monitor_->pendingConfirmation();
        monitor_->setPendingConfirmation(std::nullopt);
        monitor_->quitAll(candidates);
        QTRY_VERIFY_WITH_TIMEOUT(page->selection().empty(), 15000);
        QVERIFY(monitor_->processes().processes.size() == 2); // no reading has dropped them
        for (const std::string& id : {e->id, f->id}) QVERIFY(page->model().ended(page->model().rowOf(id)));
        QVERIFY(!quit->isEnabled());
        QVERIFY(table->selectionModel()->selectedRows().isEmpty());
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
            // The tool bar's search narrows the table to our sleeping child, selected.
            window.findChild<QLineEdit*>("processSearch")->setText(QString::number(mine->pid));
            QVERIFY(page->model().rowOf(mine->id) >= 0);
            page->setSelection({mine->id});
            QCoreApplication::processEvents();
            QVERIFY(window.grab().save(QString(TOLVANE_BINARY_DIR) + "/screens/processes" + suffix));
        }
        AppAppearances::apply(AppAppearance::system);
    }

    // The size of the selection keeps its unit on its line in the narrowest
    // window, in both languages: one process, under names of every length
    // from short to long (the button beside the text grows with the name), and
    // all four.
    void theFooterKeepsSizesWhole() {
        const auto& children = four();
        QCOMPARE(children.size(), size_t(4));
        auto restore = qScopeGuard([this] {
            fixed_->set(std::nullopt);
            AppLanguage::install(*QCoreApplication::instance(), Language::vietnamese);
        });
        std::vector<ProcessRow> rows;
        uint64_t mib = 3000;
        for (const auto& [letter, child] : children) rows.push_back(sized(child, mib -= 31));
        monitor_->setShowWelcome(false);
        // The lines of the label, laid out as it lays out its text, that end in
        // a number whose unit ("MB", "GB") starts the next line.
        const auto sizesSplit = [](const QLabel& label) {
            const QString text = label.text();
            QTextLayout layout(text, label.font());
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            QStringList lines;
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(label.contentsRect().width());
                lines << text.mid(line.textStart(), line.textLength());
            }
            layout.endLayout();
            QStringList split;
            for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
                const QString end = lines[i].trimmed();
                const QString next = lines[i + 1].trimmed();
                if (!end.isEmpty() && end.back().isDigit() && (next.startsWith("MB") || next.startsWith("GB")))
                    split << QStringLiteral("\"%1\" / \"%2\"").arg(end, next);
            }
            return split;
        };
        const std::string longName = "node-build-server-worker-pool-watcher";
        QStringList found;
        QDir().mkpath(TOLVANE_BINARY_DIR "/screens");
        for (Language language : {Language::vietnamese, Language::english}) {
            QVERIFY(AppLanguage::install(*QCoreApplication::instance(), language));
            MainWindow window(*monitor_);
            monitor_->setPage(Page::processes);
            window.resize(720, 480);
            window.present();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_COMPARE(window.windowHandle()->geometry().size(), QSize(720, 480));
            ProcessesPage* page = nullptr;
            QTRY_VERIFY((page = qobject_cast<ProcessesPage*>(window.page())));
            const auto* message = page->findChild<QLabel*>("footerMessage");
            const auto check = [&](const std::set<std::string>& ids) {
                page->setSelection(ids);
                for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
                for (const QString& split : sizesSplit(*message)) found << split;
            };
            for (size_t length = 4; length <= longName.size(); ++length) {
                std::vector<ProcessRow> named = rows;
                named.front().name = longName.substr(0, length);
                feed(named);
                check({named.front().id});
            }
            std::set<std::string> all;
            for (const ProcessRow& row : rows) all.insert(row.id);
            check(all);
            const QString tag = language == Language::english ? "en" : "vi";
            QVERIFY(
                window.grab().save(QString(TOLVANE_BINARY_DIR) + "/screens/processes-footer-720x480-" + tag + ".png"));
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(ProcessesPageTest)
#include "ProcessesPageTest.moc"
