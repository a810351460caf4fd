// Quit batches and force quits: the asking and watching on the pool, the
// batch's counts, the summary and the measurement after it.
#include "monitor/QuitBatch.hpp"

#include "monitor/PoolWork.hpp"

#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include <cmath>

namespace tolvane {

namespace {

// Gives each summary its own id, by which a late measurement finds out whether its summary is
// still the one shown.
QString newID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

} // namespace

// The stop flag is shared, not borrowed: pool tasks hold their own reference and can read it after
// this object is gone.
QuitBatch::QuitBatch(Sources sources, std::shared_ptr<std::atomic<bool>> stopping, QObject* parent)
    : QObject(parent), sources_(std::move(sources)), stopping_(std::move(stopping)) {}

void QuitBatch::setLastFreed(std::optional<FreedSummary> summary) {
    lastFreed_ = std::move(summary);
    Q_EMIT lastFreedChanged();
}

// Returns at once; each item is asked and watched in its own pool task, and the outcomes come back
// one by one to settle or forget, then finishBatchItem.
void QuitBatch::quitAll(const std::vector<QuitCandidate>& items, const std::map<std::string, NameApart::Apart>& apart) {
    // Only a call with nothing pending starts new counts and a new memory reading. A call made
    // while items are pending joins the running batch: 3 pending plus 2 new gives 5, with one
    // summary at the end, measured against the first reading.
    if (batchPending_ == 0) {
        batchFreed_ = 0;
        batchCount_ = 0;
        batchFailed_ = 0;
        batchBefore_ = sources_.readMemory();
    }
    batchPending_ += int(items.size());
    if (items.empty()) return;
    for (const QuitCandidate& item : items) {
        actionStates_[item.id] = ActionState::quitting;
        // An entry left from an earlier call must go, or target would log this item with an
        // outdated distinction.
        if (const auto found = apart.find(item.id); found != apart.end()) apart_[item.id] = found->second;
        else apart_.erase(item.id);
        QPointer<QuitBatch> self(this);
        // The log name is worked out here on the calling thread, because apart_ may change before
        // the checks end. The functions are copied so that the task needs nothing from this object
        // while it waits.
        QThreadPool::globalInstance()->start([self, item, logName = target(item), quit = sources_.quit,
                                              isRunning = sources_.isRunning, interval = sources_.quitCheckInterval,
                                              stopping = stopping_] {
            const bool ended = quit(item) == ProcessActions::Found::ended;
            bool running = !ended;
            // Stops at the first check that finds the item gone. With an interval of 1 second, an
            // item that stays is reported as running after about 10 seconds. An item that had
            // already ended skips the loop.
            for (int check = 0; check < 10 && running && !*stopping; ++check) {
                PoolWork::pause(interval, *stopping);
                running = isRunning(item);
            }
            if (self)
                PoolWork::post(self.data(), [self, item, logName, running, ended] {
                    // Tested again on the receiving side, as the object may have gone since the
                    // call was posted.
                    if (!self) return;
                    if (ended) self->forget(item);
                    else self->settle(item, logName, false, running);
                    // Comes after the item's own state and log line, so the batch summary follows
                    // the outcome of its last item.
                    self->finishBatchItem(running ? 0 : item.footprint, running, ended);
                    Q_EMIT self->itemChecked();
                });
        });
    }
    Q_EMIT actionStatesChanged();
}

void QuitBatch::forceQuit(const QuitCandidate& item) {
    actionStates_[item.id] = ActionState::quitting;
    Q_EMIT actionStatesChanged();
    // Read before the task starts, so that the later comparison includes what this force quit
    // frees.
    const std::optional<MemoryReading> before = sources_.readMemory();
    QPointer<QuitBatch> self(this);
    QThreadPool::globalInstance()->start([self, item, logName = target(item), force = sources_.forceQuit,
                                          isRunning = sources_.isRunning, wait = sources_.forceQuitWait, before,
                                          stopping = stopping_] {
        const bool ended = force(item) == ProcessActions::Found::ended;
        if (!ended) PoolWork::pause(wait, *stopping);
        const bool running = !ended && isRunning(item);
        if (self)
            PoolWork::post(self.data(), [self, item, logName, running, ended, before] {
                if (!self) return;
                if (ended) {
                    self->forget(item);
                } else {
                    self->settle(item, logName, true, running);
                    // A force quit gets a summary of its own with a count of 1 and leaves the
                    // batch counters alone, so a batch still running keeps its totals.
                    if (!running) self->showFreed({newID(), item.footprint, 1, 0, std::nullopt, true}, before);
                }
                Q_EMIT self->itemChecked();
            });
    });
}

// Falls back to the plain name when the candidate has no base name part, and adds the distinction
// stored by quitAll, if there is one.
TargetParts QuitBatch::target(const QuitCandidate& item) const {
    TargetParts parts{item.nameParts.base.empty() ? CandidateName(item.name) : item.nameParts, std::nullopt};
    if (const auto found = apart_.find(item.id); found != apart_.end()) parts.apart = found->second;
    return parts;
}

// One item's checks are over: its state, then its line in the log.
void QuitBatch::settle(const QuitCandidate& item, const TargetParts& target, bool forced, bool running) {
    using Action = ActionLog::Action;
    actionStates_[item.id] = running ? ActionState::notQuit : ActionState::quit;
    Q_EMIT actionStatesChanged();
    // Processes are logged as stopped and other candidates as quit, each with a separate action
    // for the forced form.
    const Action action = forced ? (item.isProcess() ? Action::forceStop : Action::forceQuit)
                                 : (item.isProcess() ? Action::stop : Action::quit);
    record(action, ActionLog::storedTarget(target), item.footprint,
           running ? ActionLog::Outcome::stillRunning : ActionLog::Outcome::quit, std::nullopt, target);
}

// Removes the state instead of setting one: the item had ended already, so it is neither marked as
// quit nor logged.
void QuitBatch::forget(const QuitCandidate& item) {
    actionStates_.erase(item.id);
    Q_EMIT actionStatesChanged();
}

// Called once per item. If of three items one frees 400 MB, one stays and one had already ended,
// the summary shows 400 MB, a count of 1 and 1 failed.
void QuitBatch::finishBatchItem(uint64_t freed, bool failed, bool ended) {
    if (ended) {
        // Ended by itself: neither freed by us nor still running.
    } else if (failed) {
        ++batchFailed_;
    } else {
        batchFreed_ += freed;
        ++batchCount_;
    }
    if (batchPending_ >= 2) {
        --batchPending_;
        return;
    }
    batchPending_ = 0;
    // With no item quit there is no new summary, even if some failed; the previous one stays.
    if (batchCount_ >= 1)
        showFreed({newID(), batchFreed_, batchCount_, batchFailed_, std::nullopt, true}, batchBefore_);
}

// Shows the summary at once with the footprint sum, then fills in the measured drop later. Without
// a first reading there is nothing to compare, so no measurement follows.
void QuitBatch::showFreed(FreedSummary summary, std::optional<MemoryReading> before) {
    summary.measuring = before.has_value();
    setLastFreed(summary);
    if (!before) return;
    QPointer<QuitBatch> self(this);
    auto readMemory = sources_.readMemory;
    // The timer does the waiting, so no pool thread is held; a delay of 1.5 seconds becomes 1500
    // ms. The timer is dropped if this object goes first.
    QTimer::singleShot(int(std::lround(sources_.remeasureDelay * 1000)), this, [self, readMemory, summary, before] {
        QThreadPool::globalInstance()->start([self, readMemory, summary, before] {
            const std::optional<MemoryReading> after = readMemory();
            if (self)
                PoolWork::post(self.data(), [self, summary, before, after] {
                    if (!self) return;
                    const std::optional<MeasuredDrop> measured =
                        after ? std::optional<MeasuredDrop>(MeasuredDrop::between(*before, *after)) : std::nullopt;
                    // The shown summary may have been replaced or cleared during the delay. The
                    // result is then not attached to it, but the log line below is still written.
                    if (self->lastFreed_ && self->lastFreed_->id == summary.id) {
                        self->lastFreed_->measured = measured;
                        self->lastFreed_->measuring = false;
                        Q_EMIT self->lastFreedChanged();
                    }
                    self->record(ActionLog::Action::measured, ActionLog::itemsKey(summary.count), summary.bytes,
                                 after ? ActionLog::Outcome::measured : ActionLog::Outcome::notMeasured, measured);
                });
        });
    });
}

void QuitBatch::record(ActionLog::Action action, const QString& target, uint64_t freed, ActionLog::Outcome outcome,
                       std::optional<MeasuredDrop> measured, std::optional<TargetParts> parts) const {
    // Stamped with the injected clock at the time of writing. Name parts come only with an item's
    // line; the line for a measurement has none.
    LogEntry entry =
        LogEntry::make(sources_.clock(), ActionLog::key(action), target, freed, ActionLog::key(outcome), measured);
    entry.parts = std::move(parts);
    ActionLog::write(entry);
}

} // namespace tolvane
