// How the Monitor's parts hand work between the thread pool and the GUI
// thread: results come back through a queued call that Qt drops once its
// receiver is gone, and waits on the pool end early once the app is stopping.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>

namespace tolvane::PoolWork {

// Runs `work` on `context`'s thread after its current event-loop work,
// unless `context` is gone by then.
template <typename Work> void post(QObject* context, Work&& work) {
    QMetaObject::invokeMethod(context, std::forward<Work>(work), Qt::QueuedConnection);
}

// Sleeps `seconds` on a pool thread; returns early once `stopping` is set, so
// that quitting the app never waits for a batch's checks.
inline void pause(double seconds, const std::atomic<bool>& stopping) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(0.0, seconds));
    while (!stopping && std::chrono::steady_clock::now() < end) QThread::msleep(20);
}

} // namespace tolvane::PoolWork
