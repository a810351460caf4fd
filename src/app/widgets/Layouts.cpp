// Deferred deletion and coalesced rebuilds for the model-driven views.
#include "widgets/Layouts.hpp"

#include <QLayout>
#include <QTimer>
#include <QWidget>

namespace tolvane {

void Layouts::clear(QLayout* layout) {
    // Taking an item moves the rest down, so index 0 is always next, until takeAt() returns null.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

void Layouts::showAll(QLayout* layout) {
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* w = layout->itemAt(i)->widget()) w->show();
}

void RebuildLater::request() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, owner_, [this] {
        // Cleared before the rebuild runs, so a request made during it schedules another turn
        // instead of being dropped.
        pending_ = false;
        rebuild_();
    });
}

} // namespace tolvane
