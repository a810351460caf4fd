// Quitting what the user chose: a batch of candidates asked to quit together,
// or one candidate forced to. Each item is asked and then watched on the
// thread pool; its end (or its refusal) is published as its action state and
// written to the action log. An item whose processes had all ended before it
// was asked was not stopped by the app: it loses its state and is neither
// logged nor counted. When the last item of a batch is over, the
// batch's summary is published, and memory is measured again a few seconds
// later for the result card and the log.
#pragma once

#include "services/ActionLog.hpp"
#include "services/ProcessActions.hpp"
#include "base/Time.hpp"
#include "processes/QuitCandidate.hpp"
#include "readings/MeasuredDrop.hpp"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tolvane {

// The progress of one candidate's quit.
enum class ActionState { quitting = 0, quit = 1, notQuit = 2 };

// The result of one quit batch or one force quit.
struct FreedSummary {
    QString id; // new for every summary
    uint64_t bytes = 0;
    int count = 0;
    int failed = 0;
    std::optional<MeasuredDrop> measured;
    bool measuring = false;
    bool operator==(const FreedSummary&) const = default;
};

class QuitBatch final : public QObject {
    Q_OBJECT
  public:
    // How candidates are quit and memory is read; every function but `clock`
    // runs on the thread pool.
    struct Sources {
        // A candidate found ended when its quit came was not stopped by us:
        // it gets no line in the log and no place in the counts.
        std::function<ProcessActions::Found(const QuitCandidate&)> quit;
        std::function<ProcessActions::Found(const QuitCandidate&)> forceQuit;
        std::function<bool(const QuitCandidate&)> isRunning;
        std::function<std::optional<MemoryReading>()> readMemory;
        std::function<TimePoint()> clock;
        double quitCheckInterval = 1; // seconds between the ten checks
        double forceQuitWait = 2;     // seconds before the one check
        double remeasureDelay = MeasuredDrop::delay;
    };

    // Pool work stops waiting once `stopping` is set.
    QuitBatch(Sources sources, std::shared_ptr<std::atomic<bool>> stopping, QObject* parent = nullptr);

    // Asks each candidate to quit and checks up to ten times whether it still
    // runs. Candidates given while a batch runs join it; an empty list only
    // starts a new batch's counts when none runs. The log names a candidate
    // by its name, followed by what tells it apart from others of that name
    // when `apart` holds that by its id; a force quit of it later does the same.
    void quitAll(const std::vector<QuitCandidate>& candidates,
                 const std::map<std::string, NameApart::Apart>& apart = {});
    // Forces one candidate and checks once after the wait; a summary of its own.
    void forceQuit(const QuitCandidate& candidate);

    const std::map<std::string, ActionState>& actionStates() const { return actionStates_; }
    const std::optional<FreedSummary>& lastFreed() const { return lastFreed_; }
    void setLastFreed(std::optional<FreedSummary> summary);

  Q_SIGNALS:
    void actionStatesChanged();
    void lastFreedChanged();
    // One candidate's checks are over, whether it ended or not: the process
    // list is worth reading again.
    void itemChecked();

  private:
    // What the log names `item` by.
    TargetParts target(const QuitCandidate& item) const;
    void settle(const QuitCandidate& item, const TargetParts& target, bool forced, bool running);
    // An item that had ended before its quit came: no longer anyone's quit.
    void forget(const QuitCandidate& item);
    void finishBatchItem(uint64_t freed, bool failed, bool ended = false);
    void showFreed(FreedSummary summary, std::optional<MemoryReading> before);
    // The batch's one way into the action log: its stored keys, whatever
    // language the app shows; a quit's target goes with its parts.
    void record(ActionLog::Action action, const QString& target, uint64_t freed, ActionLog::Outcome outcome,
                std::optional<MeasuredDrop> measured = std::nullopt,
                std::optional<TargetParts> parts = std::nullopt) const;

    Sources sources_;
    std::shared_ptr<std::atomic<bool>> stopping_;
    std::map<std::string, ActionState> actionStates_;
    // What told each candidate apart at its last quit.
    std::map<std::string, NameApart::Apart> apart_;
    std::optional<FreedSummary> lastFreed_;
    int batchPending_ = 0;
    uint64_t batchFreed_ = 0;
    int batchCount_ = 0;
    int batchFailed_ = 0;
    std::optional<MemoryReading> batchBefore_;
};

} // namespace tolvane
