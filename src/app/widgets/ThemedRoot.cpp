// The accent goes into the root's palette (Highlight, Link), which every
// child inherits; the appearance is the application's palette.
#include "widgets/ThemedRoot.hpp"

#include "services/Settings.hpp"
#include "widgets/AccentChoice.hpp"
#include "widgets/GlyphRoom.hpp"

#include <QEvent>

namespace tolvane {

namespace {

std::optional<AppAppearance>& launchAppearance() {
    static std::optional<AppAppearance> held;
    return held;
}

} // namespace

ThemedRoot::ThemedRoot(QWidget& root, Settings& settings, std::function<void()> rebuild)
    : QObject(&root), root_(&root), settings_(settings), rebuild_(std::move(rebuild)) {
    root.installEventFilter(this);
    // The look of every root includes labels that show their letters whole.
    GlyphRoom::install();
    tint();
    connect(&settings, &Settings::changed, this, [this](Settings::Key key) {
        if (key == Settings::Key::appearance) {
            launchAppearance().reset();
            applyStoredAppearance();
        }
        if (key == Settings::Key::accent) {
            tint();
            if (rebuild_) rebuild_();
        }
    });
}

void ThemedRoot::applyStoredAppearance() { AppAppearances::apply(AppAppearances::fromStored(settings_.appearance())); }

void ThemedRoot::applyForShow(const Settings& settings) {
    if (const auto held = launchAppearance()) AppAppearances::apply(*held);
    else AppAppearances::apply(AppAppearances::fromStored(settings.appearance()));
}

void ThemedRoot::holdForLaunch(std::optional<AppAppearance> appearance) {
    launchAppearance() = appearance;
    if (appearance) AppAppearances::apply(*appearance);
}

bool ThemedRoot::eventFilter(QObject* watched, QEvent* event) {
    if (watched == root_ && event->type() == QEvent::Show) applyForShow(settings_);
    return QObject::eventFilter(watched, event);
}

void ThemedRoot::tint() {
    if (!root_) return;
    const QColor accent = AccentChoices::colour(AccentChoices::current(settings_));
    // Only these roles: the rest keeps following the application's palette.
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Highlight, accent);
        p.setColor(group, QPalette::Link, accent);
    }
    root_->setPalette(p);
}

} // namespace tolvane
