// The card's wrapper is laid out by hand, not by the detail's layout: it sits
// over the page, as wide as 460 allows, at the height its wrapped lines need.
#include "shell/ResultCardLayer.hpp"

#include "shell/PageTable.hpp"
#include "widgets/AppAppearance.hpp"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tolvane {

ResultCardLayer::ResultCardLayer(Monitor& monitor, QWidget& detail, QObject* parent)
    : QObject(parent), monitor_(monitor), detail_(detail) {
    detail_.installEventFilter(this);
    connect(&monitor_, &Monitor::lastFreedChanged, this, &ResultCardLayer::update);
    update();
}

void ResultCardLayer::raise() {
    if (card_) card_->raise();
}

void ResultCardLayer::update() {
    const auto& summary = monitor_.lastFreed();
    if (summary && card_ && cardID_ == summary->id) return;
    if (card_) {
        // The old card leaves on its own; a new one may already be entering.
        QWidget* leaving = card_;
        card_ = nullptr;
        leaving->setAttribute(Qt::WA_TransparentForMouseEvents);
        slide(leaving, 0, [leaving] { leaving->deleteLater(); });
    }
    close_ = nullptr;
    cardID_.clear();
    if (!summary) return;
    const QString id = summary->id;
    // Clears only this card's summary: a newer one stays.
    auto close = [this, id] {
        if (monitor_.lastFreed() && monitor_.lastFreed()->id == id) monitor_.setLastFreed(std::nullopt);
    };
    auto openLog = [this] {
        monitor_.setPage(Page::log);
        monitor_.setLastFreed(std::nullopt);
    };
    // A bare wrapper: the card paints its own panel and shadow, the wrapper
    // carries the fade (a widget takes one graphics effect) and the slide.
    auto* wrapper = new QWidget(&detail_);
    wrapper->setObjectName("resultCard");
    auto* layout = new QVBoxLayout(wrapper);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* content = PageTable::resultCard(monitor_, *summary, close, openLog);
    content->setParent(wrapper);
    layout->addWidget(content);
    wrapper->setGraphicsEffect(new QGraphicsOpacityEffect(wrapper));
    // A card whose lines grow (a wrapped line, a line shown later) is placed again.
    wrapper->installEventFilter(this);
    card_ = wrapper;
    card_->setProperty("summaryId", id);
    cardID_ = id;
    close_ = close;
    wrapper->setProperty("shown", 0.0);
    place(wrapper);
    card_->show();
    card_->raise();
    slide(wrapper, 1, {});
}

void ResultCardLayer::slide(QWidget* wrapper, double to, std::function<void()> done) {
    auto set = [this, wrapper](double shown) {
        wrapper->setProperty("shown", shown);
        if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(wrapper->graphicsEffect())) fade->setOpacity(shown);
        place(wrapper);
    };
    if (DesktopScheme::shared().reduceMotion()) {
        set(to);
        if (done) done();
        return;
    }
    auto* motion = new QVariantAnimation(wrapper);
    motion->setStartValue(wrapper->property("shown").toDouble());
    motion->setEndValue(to);
    motion->setDuration(450);
    motion->setEasingCurve(to > 0 ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    connect(motion, &QVariantAnimation::valueChanged, wrapper, [set](const QVariant& v) { set(v.toDouble()); });
    if (done) connect(motion, &QVariantAnimation::finished, wrapper, std::move(done));
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

void ResultCardLayer::place(QWidget* wrapper) {
    const int width = std::min(460, detail_.width() - 40);
    // Wrapped lines need the height for this width, not the preferred one.
    const int height = wrapper->hasHeightForWidth() ? wrapper->heightForWidth(width) : wrapper->sizeHint().height();
    const int rest = detail_.height() - 20 - height;
    // Hidden, the card waits just below the bottom edge.
    const double shown = wrapper->property("shown").toDouble();
    const int y = int(std::lround(rest + (1 - shown) * (detail_.height() - rest)));
    wrapper->setGeometry((detail_.width() - width) / 2, y, width, height);
}

bool ResultCardLayer::eventFilter(QObject* watched, QEvent* event) {
    // Leaving cards too follow the detail's size.
    if (watched == &detail_ && event->type() == QEvent::Resize)
        for (QWidget* child : detail_.findChildren<QWidget*>("resultCard", Qt::FindDirectChildrenOnly)) place(child);
    if (watched == card_ && event->type() == QEvent::LayoutRequest) place(card_);
    return QObject::eventFilter(watched, event);
}

} // namespace tolvane
