// Options are whole arguments (exact equality); a value is the element right
// after the option's first occurrence.
#include "shell/LaunchTask.hpp"

#include "monitor/Monitor.hpp"
#include "popover/PopoverContent.hpp"
#include "services/Inbox.hpp"
#include "widgets/AppAppearance.hpp"
#include "widgets/Theme.hpp"
#include "widgets/ThemedRoot.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <QTimer>
#include <QUuid>

#include <algorithm>

namespace tolvane {

namespace {

// Turns the command line into a list of steps and then carries them out one after another on the
// event loop. Building the list touches no application state; the effects come from run(), through
// the Monitor, shared services and optional hooks. Each wait counts from the end of the previous
// step, so delays add up. A missing or unreadable value drops the step that needs it, not the
// whole run.
std::optional<QString> valueOf(const QStringList& arguments, const QString& option) {
    const qsizetype at = arguments.indexOf(option);
    if (at < 0 || at + 1 >= arguments.size()) return std::nullopt;
    return arguments.at(at + 1);
}

} // namespace

std::optional<QSize> LaunchTask::parseSize(const QString& value) {
    std::vector<double> numbers;
    for (const QString& piece : value.split('x', Qt::SkipEmptyParts)) {
        bool ok = false;
        const double n = piece.toDouble(&ok);
        if (ok) numbers.push_back(n);
    }
    if (numbers.size() != 2) return std::nullopt;
    return QSize(int(std::lround(numbers[0])), int(std::lround(numbers[1])));
}

std::optional<uint64_t> LaunchTask::parseCount(const QString& value) {
    if (value.isEmpty()) return std::nullopt;
    // Only the digits 0 to 9 pass. The conversion below would also accept a leading plus sign or
    // surrounding spaces.
    for (QChar c : value)
        if (c < '0' || c > '9') return std::nullopt;
    bool ok = false;
    const qulonglong n = value.toULongLong(&ok, 10);
    // With digits only, the conversion can still fail when the number does not fit in 64 bits.
    if (!ok) return std::nullopt;
    return uint64_t(n);
}

std::vector<LaunchTask::Step> LaunchTask::steps(const QStringList& arguments, bool welcomed, bool windowAnyway) {
    const auto has = [&](const char* option) { return arguments.contains(QString(option)); };
    std::vector<Step> list;
    // 1. Main window and size.
    if (has("--window")) {
        if (const auto raw = valueOf(arguments, "--window"))
            if (const auto page = Pages::fromRaw(raw->toStdString()))
                list.push_back({.kind = Kind::selectPage, .page = *page});
        // The page is selected before this step, so the window opens on it. An unknown page name
        // leaves out the selection only.
        list.push_back({.kind = Kind::openWindow});
        // A size counts only together with --window. With --welcome as well, the resize comes
        // after 600 ms and the welcome sheet 800 ms later, at about 1400 ms.
        if (const auto raw = valueOf(arguments, "--size"))
            if (const auto size = parseSize(*raw)) list.push_back({.waitMs = 600, .kind = Kind::resize, .size = *size});
    }
    // 2. Welcome sheet; a popover picture run shows none.
    if ((has("--welcome") || !welcomed) && !has("--capture-popover")) {
        // With --window the opening step is already in the list, so it is not added twice.
        if (!has("--window")) list.push_back({.kind = Kind::openWindow});
        list.push_back({.waitMs = 800, .kind = Kind::showWelcome});
    }
    // 3. Appearance: with both, dark wins.
    if (has("--light")) list.push_back({.kind = Kind::forceLight});
    // Both steps are added when both options are given; dark is applied last and therefore stays.
    if (has("--dark")) list.push_back({.kind = Kind::forceDark});
    // 4–6.
    if (has("--preview-inbox")) list.push_back({.kind = Kind::previewInbox});
    if (has("--palette")) list.push_back({.waitMs = 1500, .kind = Kind::palette});
    if (const auto raw = valueOf(arguments, "--preview-reward"))
        if (const auto n = parseCount(*raw)) list.push_back({.waitMs = 2000, .kind = Kind::reward, .bytes = *n << 20});
    // 7. Popover picture; as the last argument there is no path and no picture.
    if (const auto path = valueOf(arguments, "--capture-popover"))
        list.push_back({.waitMs = 6000, .kind = Kind::capturePopover, .path = *path});
    const bool opens = std::any_of(list.begin(), list.end(), [](const Step& s) { return s.kind == Kind::openWindow; });
    // Put at the front so that the window is there before any other step runs.
    if (windowAnyway && !opens && !has("--capture-popover")) list.insert(list.begin(), {.kind = Kind::openWindow});
    return list;
}

bool LaunchTask::capturePopover(Monitor& monitor, const QString& path) {
    PopoverContent content(monitor, {});
    // Drawn in the stored accent, as the popover itself is; never shown, so
    // the appearance is the caller's to set.
    new ThemedRoot(content, monitor.settings(), {});
    content.setAttribute(Qt::WA_DontShowOnScreen);
    // Polishing normally happens when a widget is first shown. This one never is, so it is forced
    // here, before the size is measured.
    content.ensurePolished();
    content.adjustSize();
    const QSize size = content.sizeHint().expandedTo(content.minimumSizeHint());
    content.resize(size);
    constexpr qreal ratio = 2;
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    // The painter now works in logical units: content of 300 by 400 fills an image of 600 by 800
    // pixels.
    image.setDevicePixelRatio(ratio);
    image.fill(Theme::colour("windowBackground"));
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is saved.
        QPainter painter(&image);
        // DrawChildren without DrawWindowBackground leaves out the widget's own background, which
        // is why the image was filled beforehand.
        content.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    // Not atomic: a missing folder or a write error leaves nothing behind.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (!image.save(&file, "PNG")) {
        file.remove();
        return false;
    }
    return true;
}

LaunchTask::LaunchTask(Monitor& monitor, std::vector<Step> steps, Hooks hooks, QObject* parent)
    : QObject(parent), monitor_(monitor), steps_(std::move(steps)), hooks_(std::move(hooks)) {}

// If no step waits, the whole list runs inside this call, done() included, so connect to the
// signals first.
void LaunchTask::start() { runNext(); }

void LaunchTask::runNext() {
    if (next_ >= steps_.size()) {
        Q_EMIT done();
        return;
    }
    const Step& step = steps_[next_];
    const auto go = [this] {
        // The position moves on before the step runs, so the index stays right for stepDone()
        // whatever the step sets off.
        const size_t index = next_++;
        run(steps_[index]);
        Q_EMIT stepDone(int(index));
        runNext();
    };
    // With this object as context, a waiting step is dropped if the task is destroyed first.
    if (step.waitMs > 0) QTimer::singleShot(step.waitMs, this, go);
    else go();
}

void LaunchTask::run(const Step& step) {
    switch (step.kind) {
    case Kind::selectPage: monitor_.setPage(step.page); break;
    case Kind::openWindow:
        if (hooks_.openWindow) hooks_.openWindow();
        break;
    case Kind::resize:
        if (hooks_.resize) hooks_.resize(step.size);
        break;
    case Kind::showWelcome: monitor_.setShowWelcome(true); break;
    case Kind::forceLight: AppAppearances::apply(AppAppearance::light); break;
    case Kind::forceDark: AppAppearances::apply(AppAppearance::dark); break;
    case Kind::previewInbox: Inbox::shared().loadPreview(); break;
    case Kind::palette: monitor_.setShowPalette(true); break;
    case Kind::reward: {
        FreedSummary sample;
        // A new id for each sample keeps one preview card distinct from another.
        sample.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        sample.bytes = step.bytes;
        sample.count = 2;
        sample.failed = 1;
        sample.measuring = true;
        monitor_.setLastFreed(sample);
        break;
    }
    case Kind::capturePopover:
        // The look the popover takes when shown: a launch option's, else the stored one.
        ThemedRoot::applyForShow(monitor_.settings());
        capturePopover(monitor_, step.path);
        if (hooks_.quit) hooks_.quit();
        break;
    }
}

} // namespace tolvane
