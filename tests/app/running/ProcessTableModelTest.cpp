// A reading that follows each process (rows come, go, move and change, the
// table held under the pointer now and then) leaves the processes table as a
// plain reset to the same reading would, and tells it through the model's
// signals so that a view following them shows the same: random readings from
// many seeds, each checked against a fresh model given the same reading and
// against a copy of the cells kept only from the signals. A failure names its
// seed.
#include "running/ProcessTableModel.hpp"

#include <QAbstractItemModelTester>
#include <QTest>

#include <algorithm>
#include <random>
#include <vector>

using namespace tolvane;

namespace {

// What a view shows of a cell: its text, and its tooltip (an ended row's).
QString cell(const QAbstractItemModel& model, int row, int column) {
    const QModelIndex index = model.index(row, column);
    return model.data(index, Qt::DisplayRole).toString() + " | " + model.data(index, Qt::ToolTipRole).toString();
}

using Cells = std::vector<QStringList>;

Cells cells(const QAbstractItemModel& model) {
    Cells out;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < model.columnCount(); ++c) row << cell(model, r, c);
        out.push_back(row);
    }
    return out;
}

// The cells as a view knows them: read when their rows come in or reset,
// again only when the model says they changed.
class Mirror final : public QObject {
  public:
    explicit Mirror(const QAbstractItemModel& model) : model_(model), rows_(cells(model)) {
        connect(&model, &QAbstractItemModel::modelReset, this, [this] { rows_ = cells(model_); });
        connect(&model, &QAbstractItemModel::layoutChanged, this, [this] { rows_ = cells(model_); });
        connect(&model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
            for (int r = first; r <= last; ++r) {
                QStringList row;
                for (int c = 0; c < model_.columnCount(); ++c) row << cell(model_, r, c);
                rows_.insert(rows_.begin() + r, row);
            }
        });
        connect(&model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
            rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        });
        connect(&model, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex&, int first, int last, const QModelIndex&, int before) {
                    const auto at = [this](int row) { return rows_.begin() + row; };
                    if (before > last) std::rotate(at(first), at(last + 1), at(before));
                    else std::rotate(at(before), at(first), at(last + 1));
                });
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                    for (int r = topLeft.row(); r <= bottomRight.row(); ++r)
                        for (int c = topLeft.column(); c <= bottomRight.column(); ++c)
                            rows_[size_t(r)][c] = cell(model_, r, c);
                });
    }
    const Cells& rows() const { return rows_; }

  private:
    const QAbstractItemModel& model_;
    Cells rows_;
};

// Random readings of a machine whose processes start, end, grow, shrink and
// trade places, with many equal sizes so that the stable order matters.
class Machine {
  public:
    Machine(uint32_t seed, int size) : random_(seed) {
        for (int i = 0; i < size; ++i) rows_.push_back(fresh());
    }
    const std::vector<ProcessRow>& rows() const { return rows_; }
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    void next() {
        std::erase_if(rows_, [this](const ProcessRow&) { return chance(0.08); });
        for (int n = below(4); n > 0; --n) rows_.insert(rows_.begin() + below(int(rows_.size()) + 1), fresh());
        for (ProcessRow& r : rows_) {
            if (chance(0.2)) r.footprint = size();
            if (chance(0.2)) r.cpu = cpus[below(int(std::size(cpus)))];
            if (chance(0.03)) r.name = names[below(int(std::size(names)))];
            if (chance(0.03)) r.kind = kind();
        }
        if (chance(0.1)) std::shuffle(rows_.begin(), rows_.end(), random_);
    }

  private:
    static constexpr double cpus[] = {0, 0.5, 1.04, 1.06, 7, 99.9};
    static constexpr const char* names[] = {"node", "Node", "python3", "a", "zsh"};

    std::optional<uint64_t> size() {
        if (chance(0.05)) return std::nullopt;
        return uint64_t(below(12)) * 1048576 * 100 + (chance(0.1) ? 1 : 0);
    }
    Classification kind() {
        static constexpr WorkCategory groups[] = {WorkCategory::other, WorkCategory::otherDev, WorkCategory::browsers};
        return {groups[below(3)], chance(0.5) ? "Node" : "Chrome"};
    }
    ProcessRow fresh() {
        ProcessRow r;
        r.pid = nextPID_++;
        r.id = std::to_string(r.pid) + "@" + std::to_string(below(3));
        r.name = "p" + std::to_string(r.pid);
        r.kind = kind();
        r.footprint = size();
        r.cpu = cpus[below(int(std::size(cpus)))];
        return r;
    }
    std::mt19937 random_;
    std::vector<ProcessRow> rows_;
    int32_t nextPID_ = 100;
};

} // namespace

class ProcessTableModelTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Up to 60 processes, and past the 400 the table shows.
    void readingsMatchAPlainReset_data() {
        QTest::addColumn<uint32_t>("firstSeed");
        QTest::addColumn<int>("seeds");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("readings");
        QTest::newRow("a few dozen processes") << 1u << 100 << 40 << 25;
        QTest::newRow("around the cap") << 1001u << 4 << 395 << 8;
    }
    void readingsMatchAPlainReset() {
        QFETCH(uint32_t, firstSeed);
        QFETCH(int, seeds);
        QFETCH(int, size);
        QFETCH(int, readings);
        for (uint32_t seed = firstSeed; seed < firstSeed + uint32_t(seeds); ++seed) {
            Machine machine(seed, size);
            ProcessTableModel model;
            QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
            const int column = machine.below(ProcessTableModel::columnCount_);
            const auto order = machine.chance(0.5) ? Qt::AscendingOrder : Qt::DescendingOrder;
            model.sort(column, order);
            if (machine.chance(0.2)) model.setSearch("p1");
            Mirror mirror(model);
            for (int reading = 0; reading <= readings; ++reading) {
                const QString where = QString("seed %1, reading %2").arg(seed).arg(reading);
                if (reading == readings) model.setHeld(false);
                else if (machine.chance(0.2)) model.setHeld(!model.held());
                if (reading > 0 && reading < readings) machine.next();
                // A quit reports a process gone before a reading does.
                if (machine.chance(0.05) && model.rowCount() > 0)
                    model.setEnded(model.rows()[size_t(machine.below(model.rowCount()))].id);
                model.setRows(machine.rows());
                QVERIFY2(mirror.rows() == cells(model), qPrintable(where + ": a view would show other cells"));
                if (model.held()) continue;
                ProcessTableModel reset;
                reset.sort(column, order);
                reset.setSearch(model.search());
                reset.setRows(machine.rows());
                QVERIFY2(model.rows() == reset.rows(), qPrintable(where + ": other rows than a reset gives"));
                QVERIFY2(cells(model) == cells(reset), qPrintable(where + ": other cells than a reset gives"));
            }
        }
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(ProcessTableModelTest)
#include "ProcessTableModelTest.moc"
