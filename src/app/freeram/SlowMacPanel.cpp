// The slow-machine strip: symbol, headline and the figures line on red at 10 %.
#include "freeram/SlowMacPanel.hpp"

#include "base/Format.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TintedLabel.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tolvane {

// Builds a warning strip from one reading of the monitor. The constructor takes the reading as it
// stands, lets figures() format it and does not follow later changes, so new figures need a new
// panel. shown() is separate: it looks at the levels alone and needs no panel.
QString SlowMacPanel::figures(const std::optional<SystemSnapshot>& system) {
    if (!system) return {};
    // translate() fills %n from the core count, which leaves %1 and %2 for the arg() call with
    // both values.
    return QCoreApplication::translate("Tolvane", "Swap %1, tải %2 trên %n nhân. Tắt bớt app rảnh để máy nhẹ lại.",
                                       nullptr, int(system->coreCount))
        .arg(QString::fromStdString(Format::bytes(system->swap.used)),
             QString::fromStdString(Format::number(system->load.m5, 0)));
}

bool SlowMacPanel::shown(const std::map<Metric, Level>& levels) {
    const auto found = levels.find(Metric::slowMac);
    // A metric missing from the map counts as not slow, the same as a level below warning.
    return found != levels.end() && (found->second == Level::warning || found->second == Level::critical);
}

SlowMacPanel::SlowMacPanel(const Monitor& monitor, QWidget* parent) : RoundPanel({"red", 0.10}, 8, parent) {
    setObjectName("slowMacPanel");
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(10, 10, 10, 10);
    h->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(Symbol::pixmap("exclamationmark.triangle.fill", Theme::colour("red"), 18, devicePixelRatioF()));
    h->addWidget(icon);
    auto* v = new QVBoxLayout;
    v->setSpacing(1);
    auto* title = new QLabel(QCoreApplication::translate("Tolvane", "Máy đang chậm"), this);
    QFont medium = Theme::font(Theme::TextStyle::body);
    medium.setWeight(QFont::Medium);
    title->setFont(medium);
    v->addWidget(title);
    // Without a reading figures() is empty, so the label is left out instead of taking up a blank
    // row.
    if (monitor.system()) {
        auto* line = new TintedLabel(figures(monitor.system()), Theme::TextStyle::callout, "secondaryText", this);
        line->setObjectName("slowMacFigures");
        line->setWordWrap(true);
        v->addWidget(line);
    }
    h->addLayout(v, 1);
}

} // namespace tolvane
