// Waiting for a page's layout to come to rest before it is measured or grabbed.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QRect>
#include <QTest>
#include <QWidget>

namespace tolvane::pagestest {

// Waits until the page has nothing left to load (no busy indicator shown),
// at most a few seconds: a page that keeps a spinner is checked as it is.
inline void settle(QWidget* root) {
    (void)QTest::qWaitFor( // a page that keeps its spinner is checked as it is
        [root] {
            for (QWidget* w : root->findChildren<QWidget*>())
                if (w->isVisible() && QByteArray(w->metaObject()->className()).contains("Spinner")) return false;
            return true;
        },
        3000);
    // A page rebuilt from new readings lays out in several rounds (a wrapped
    // label's height is known once its width is): checked once two rounds in
    // a row leave every widget where it was.
    const auto geometry = [root] {
        QList<QRect> all;
        for (const QWidget* w : root->findChildren<QWidget*>())
            if (w->isVisible()) all << QRect(w->mapTo(root, QPoint(0, 0)), w->size());
        return all;
    };
    QList<QRect> last = geometry();
    int still = 0;
    QElapsedTimer since; // the last change
    since.start();
    (void)QTest::qWaitFor( // one still moving after 10 s is checked as it is
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            const QList<QRect> now = geometry();
            if (now == last) {
                ++still;
            } else {
                still = 0;
                since.restart();
            }
            last = now;
            // Two rounds and a moment: on a busy machine a reflow posted by the
            // last round may not have run yet.
            return still >= 2 && since.elapsed() >= 50;
        },
        10000);
}

} // namespace tolvane::pagestest
