// The machine page's sections and its live-reading loop.
#include "machine/MachinePage.hpp"
#include "services/QtText.hpp"

#include "base/Format.hpp"
#include "monitor/Monitor.hpp"
#include "widgets/AdaptiveGridLayout.hpp"
#include "machine/MachineCards.hpp"
#include "widgets/AccentChoice.hpp"
#include "widgets/Card.hpp"
#include "widgets/PageContainer.hpp"
#include "widgets/StatusPill.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TintedLabel.hpp"
#include "widgets/Layouts.hpp"

#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {

// The accent is looked up from the settings at each call and kept nowhere in the page, so a widget
// shows the tone that was current when it was built. A changed choice appears only once the page
// is rebuilt.
QColor accent(Monitor& monitor) { return AccentChoices::tones(AccentChoices::current(monitor.settings())).second; }

// The memory bar: four segments side by side, 2 px apart.
class SegmentBar : public QWidget {
  public:
    // The total is raised to at least 1 because paintEvent divides by it; a reading with a total
    // of 0 would otherwise divide by zero. The height is fixed, so only the width is left to the
    // layout.
    SegmentBar(std::vector<std::pair<uint64_t, QColor>> segments, uint64_t total, QWidget* parent)
        : QWidget(parent), segments_(std::move(segments)), total_(std::max<uint64_t>(total, 1)) {
        setFixedHeight(14);
        setObjectName("machineMemoryBar");
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        double x = 0;
        for (const auto& [bytes, colour] : segments_) {
            // Each segment takes its share of the full width and gives up 2 px of it for the gap.
            // At 400 px, 4 GB of 16 GB is 100 - 2 = 98 px, and the next segment starts at x = 100.
            // A share under 2 px is held at 0 instead of going negative, but x still moves on by
            // the gap, so an empty segment shifts the later ones by 2 px.
            const double w = std::max(0.0, width() * double(bytes) / double(total_) - 2);
            QPainterPath path;
            path.addRoundedRect(QRectF(x, 0, w, height()), 3, 3);
            p.fillPath(path, colour);
            x += w + 2;
        }
    }

  private:
    std::vector<std::pair<uint64_t, QColor>> segments_;
    uint64_t total_;
};

// A thin usage bar whose colour warns as it fills: the given accent below 0.75, orange from 0.75,
// red from 0.9. The summary cards use it for memory and disk.
QProgressBar* ratioBar(double ratio, const QColor& accentTone, QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName("machineRatioBar");
    bar->setRange(0, 1000);
    // The range of 1000 steps keeps tenths of a percent, so 0.5625 becomes 563. The clamp keeps a
    // ratio outside 0 to 1 within the range, since QProgressBar ignores a value that lies outside
    // it.
    bar->setValue(int(std::lround(std::clamp(ratio, 0.0, 1.0) * 1000)));
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    const QColor tint = ratio >= 0.9 ? Theme::colour("red") : ratio >= 0.75 ? Theme::colour("orange") : accentTone;
    // The chosen colour is also kept as a property, because the style sheet below holds it only as
    // text inside a rule.
    bar->setProperty("tint", tint);
    bar->setStyleSheet(QString("QProgressBar { border: none; border-radius: 3px; background: rgba(128,128,128,0.2); }"
                               "QProgressBar::chunk { border-radius: 3px; background: %1; }")
                           .arg(tint.name()));
    return bar;
}

// The legend under the memory bar: a swatch, the segment's name and its size.
QWidget* memoryLegend(const std::vector<std::pair<const char*, std::pair<uint64_t, QColor>>>& segments,
                      QWidget* parent) {
    auto* legendBox = new QWidget(parent);
    legendBox->setObjectName("machineMemoryLegend");
    QSizePolicy legendPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    legendPolicy.setHeightForWidth(true);
    legendBox->setSizePolicy(legendPolicy);
    std::vector<QWidget*> entries;
    for (const auto& [label, seg] : segments) {
        auto* entry = new QWidget(legendBox);
        auto* entryRow = new QHBoxLayout(entry);
        entryRow->setContentsMargins(0, 0, 0, 0);
        entryRow->setSpacing(6);
        auto* swatch = new QLabel(entry);
        QPixmap px(10, 10);
        px.fill(Qt::transparent);
        QPainter p(&px);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(seg.second);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(0, 0, 10, 10), 2, 2);
        // The painter has to let go of the pixmap before the label takes its copy, as a pixmap
        // must not be shared while it is still being painted on.
        p.end();
        swatch->setPixmap(px);
        entryRow->addWidget(swatch);
        // The labels arrive as untranslated source texts, marked by QT_TRANSLATE_NOOP where the
        // segments are listed, and are looked up here. A new segment needs that mark too, or the
        // translation tools will not collect its text.
        entryRow->addWidget(new TintedLabel(QCoreApplication::translate("Tolvane", label), Theme::TextStyle::callout,
                                            "secondaryText", entry));
        entryRow->addWidget(new QLabel(q(Format::bytes(seg.first, 1)), entry));
        entryRow->addStretch(1);
        entries.push_back(entry);
    }
    // The legend's entries take as many per row as fit, the rest below; a
    // column is as wide as the widest entry (its name and figure in this
    // language), so that none is cut.
    int widest = 0;
    for (QWidget* entry : entries) {
        // The entries have not been shown yet, so their fonts and styles may not be applied.
        // Without polishing first, the size hint could be measured with the wrong font and the
        // column would come out too narrow.
        entry->ensurePolished();
        widest = std::max(widest, entry->sizeHint().width());
    }
    auto* legend = new AdaptiveGridLayout(widest, 12, legendBox);
    legend->setContentsMargins(0, 0, 0, 0);
    for (QWidget* entry : entries) legend->addWidget(entry);
    return legendBox;
}

} // namespace

// The everyday constructor: it delegates to the one below with the real sources, MacLive::read for
// the live values and Qt's own screen list for the displays.
MachinePage::MachinePage(Monitor& monitor, QWidget* parent)
    : MachinePage(
          monitor, [](TimePoint now) { return MacLive::read(now); }, &MachinePage::qtScreens, parent) {}

// Builds the frame that stays for the page's whole life (container, section layout, timer,
// watcher) and leaves the sections themselves to rebuild(). The two sources run in different
// places: `reader` is called on a pool thread, so it must not touch widgets, while `screens` is
// called on the page's thread, where QScreen may be used. `monitor` is kept by reference and must
// outlive the page.
MachinePage::MachinePage(Monitor& monitor, LiveReader reader, ScreenReader screens, QWidget* parent)
    : QWidget(parent), monitor_(monitor), reader_(std::move(reader)), screens_(std::move(screens)) {
    setObjectName("machinePage");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* container = new PageContainer(this);
    outer->addWidget(container);
    content_ = new QWidget(container);
    sections_ = new QVBoxLayout(content_);
    sections_->setContentsMargins(0, 0, 0, 0);
    sections_->setSpacing(16);
    container->addSection(content_);

    // Single shot, because the next wait starts only when a reading has finished. A slow reading
    // therefore stretches the cycle instead of piling up behind a repeating timer.
    next_.setSingleShot(true);
    next_.setInterval(liveInterval);
    connect(&next_, &QTimer::timeout, this, &MachinePage::readLive);
    // The watcher is the page's: when the page goes, a reading still on the
    // pool finishes into nothing.
    watcher_ = new QFutureWatcher<MacLive>(this);
    // Runs on the page's thread once the pool has finished, so it may change live_ and the widgets
    // freely. The reading is stored before the rebuild, which draws from live_, and liveChanged
    // goes out last, when the new cards already exist. A reading that ends after the page was
    // hidden is still kept and drawn, but the timer is not started again.
    connect(watcher_, &QFutureWatcher<MacLive>::finished, this, [this] {
        MacLive reading = watcher_->result();
        if (screens_) {
            auto screens = screens_();
            // An empty screen list leaves the displays the reader found, so having no answer from
            // Qt does not wipe out one from the other source. The screen source itself may also be
            // unset.
            if (!screens.empty()) reading.displays = std::move(screens);
        }
        live_ = std::move(reading);
        rebuild();
        Q_EMIT liveChanged();
        if (running_) next_.start();
    });
    // Any of these changes rebuilds the whole page instead of updating single labels. The list is
    // deduced as one type, so a signal added here must have the same signature as the others.
    for (auto signal : {&Monitor::hardwareChanged, &Monitor::profileChanged, &Monitor::hardwareNoticeChanged,
                        &Monitor::systemChanged})
        connect(&monitor_, signal, this, &MachinePage::rebuild);
    // Fills the page at once from what the monitor already holds. live_ is still empty here, so
    // the battery card and battery summary are left out until a reading brings a battery.
    rebuild();
}

MachinePage::~MachinePage() {
    running_ = false;
    next_.stop();
}

// Describes the screens as Qt sees them. It must run on the GUI thread, like other use of QScreen.
std::vector<DisplayInfo> MachinePage::qtScreens() {
    std::vector<DisplayInfo> result;
    for (QScreen* screen : QGuiApplication::screens()) {
        DisplayInfo d;
        const QString name = screen->name();
        // Qt does not say whether a panel is built in, so this goes by the connector name: these
        // three prefixes belong to internal panel links, while names such as "HDMI-A-1" or "DP-1"
        // count as external.
        d.builtIn = name.startsWith("eDP") || name.startsWith("LVDS") || name.startsWith("DSI");
        const QRect g = screen->geometry();
        d.width = g.width();
        d.height = g.height();
        // The geometry is in device-independent units, so the pixel size is that times the scale
        // factor: 1536 x 960 at 1.25 gives 1920 x 1200. Rounding matters because a fractional
        // scale can land just under a whole number, which a plain cast would cut down.
        d.pixelWidth = int(std::lround(g.width() * screen->devicePixelRatio()));
        d.pixelHeight = int(std::lround(g.height() * screen->devicePixelRatio()));
        // A rate of zero or less leaves the field unset, so that the display text says the rate
        // could not be read instead of showing 0 Hz.
        if (screen->refreshRate() > 0) d.refreshHz = screen->refreshRate();
        result.push_back(d);
    }
    return result;
}

// Starts the loop. A further show event while it is already running changes nothing. If a reading
// from before the last hide is still on the pool, none is started here: its finished handler sees
// running_ set and carries the loop on.
void MachinePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (running_) return;
    running_ = true;
    if (!watcher_->isRunning()) readLive();
}

// Stops the loop so that a hidden page does no reading. A reading already on the pool cannot be
// called back; it ends in the finished handler, which then leaves the timer alone.
void MachinePage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    running_ = false;
    next_.stop();
}

// Symbols are drawn in the colours of the appearance they were built in.
void MachinePage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !rebuilding_) {
        // Building widgets can itself bring another palette change to the page. The flag stops
        // that from starting a second rebuild inside the first, while the section layout is half
        // filled.
        rebuilding_ = true;
        rebuild();
        rebuilding_ = false;
    }
}

// One step of the loop, reached from showEvent and from the timer. The guard keeps at most one
// reading in flight; giving the watcher a new future earlier would drop the result of the old one.
void MachinePage::readLive() {
    if (!running_ || watcher_->isRunning()) return;
    const TimePoint now = Time::now();
    // The worker gets its own copy of the reader and the time, and never the page, so it can
    // finish after the page has been destroyed.
    watcher_->setFuture(QtConcurrent::run([reader = reader_, now] { return reader(now); }));
}

// Throws away all sections and builds them again from the monitor and live_. Nothing may hold on
// to a section's widget across this call, and state that must survive belongs in a member or in
// the monitor, not in a widget.
void MachinePage::rebuild() {
    Layouts::clear(sections_);
    const HardwareInfo& h = monitor_.hardware();
    sections_->addWidget(hero());
    sections_->addWidget(summaryCards());
    sections_->addWidget(memoryCard());
    auto* grid = new QWidget(content_);
    grid->setObjectName("machineDetailGrid");
    auto* layout = new AdaptiveGridLayout(300, 16, grid);
    layout->addWidget(MachineCards::chip(h, grid));
    layout->addWidget(MachineCards::disk(h, live_, grid));
    if (live_ && live_->battery) layout->addWidget(MachineCards::battery(*live_->battery, grid));
    layout->addWidget(MachineCards::display(live_, grid));
    layout->addWidget(MachineCards::system(h, live_, grid));
    sections_->addWidget(grid);
    sections_->addWidget(MachineCards::tools(h, content_));
    sections_->addWidget(MachineCards::profile(monitor_.profile(), accent(monitor_), content_));
    sections_->addWidget(scanFooter());
    // Children added to a parent that is already on screen start out hidden, so they are shown
    // explicitly. The loop takes each item's widget without a check: adding a spacer or a bare
    // layout to sections_ would make it null and crash here.
    for (int i = 0; i < sections_->count(); ++i) sections_->itemAt(i)->widget()->setVisible(true);
}

QWidget* MachinePage::hero() {
    const HardwareInfo& h = monitor_.hardware();
    auto* w = new QWidget(content_);
    w->setObjectName("machineHero");
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(20);
    auto* picture = new QLabel(w);
    picture->setObjectName("machineHeroSymbol");
    const auto symbol = MachineTexts::symbolFor(h.modelName, MachineTexts::chassisType());
    // The symbol is a string view, which need not end in a null character, so its length is passed
    // along.
    picture->setProperty("symbol", QString::fromUtf8(symbol.data(), int(symbol.size())));
    picture->setPixmap(Symbol::pixmap(symbol, accent(monitor_), 64, devicePixelRatioF()));
    picture->setFixedSize(96, 80);
    picture->setAlignment(Qt::AlignCenter);
    row->addWidget(picture);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    auto* name = new QLabel(q(h.modelName), w);
    name->setObjectName("machineModelName");
    QFont nf = Theme::font(Theme::TextStyle::largeTitle);
    nf.setBold(true);
    name->setFont(nf);
    // Plain text keeps a name that happens to contain markup from being drawn as rich text; QLabel
    // would otherwise guess the format.
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    column->addWidget(name);
    auto* line =
        new TintedLabel(keepSizesTogether(MachineTexts::heroLine(h)), Theme::TextStyle::title3, "secondaryText", w);
    line->setObjectName("machineHeroLine");
    line->setTextFormat(Qt::PlainText);
    // A server's processor name alone can be wider than the smallest window's page.
    line->setWordWrap(true);
    column->addWidget(line);
    auto* pills = new QHBoxLayout;
    pills->setSpacing(8);
    pills->addWidget(new StatusPill(MachineTexts::profileName(monitor_.profile()), accent(monitor_), w));
    // Each tier other than gb8 is marked as experimental beside the profile's name.
    if (monitor_.profile().tier != OptimizationProfile::Tier::gb8)
        pills->addWidget(
            new StatusPill(QCoreApplication::translate("Tolvane", "thử nghiệm"), Theme::colour("orange"), w));
    if (h.modelYear)
        pills->addWidget(new TintedLabel(QString::number(*h.modelYear), Theme::TextStyle::callout, "secondaryText", w));
    pills->addStretch(1);
    column->addLayout(pills);
    row->addLayout(column, 1);
    return w;
}

QWidget* MachinePage::summaryCards() {
    const HardwareInfo& h = monitor_.hardware();
    auto* grid = new QWidget(content_);
    grid->setObjectName("machineSummaryCards");
    auto* layout = new AdaptiveGridLayout(160, 12, grid);
    // Builds one summary card and adds it to the grid. An absent `detail` is spelled out as
    // unreadable, while an absent `ratio` simply leaves out the bar, so callers pass nullopt
    // instead of a made-up zero. `title` is an untranslated source text, looked up inside.
    auto card = [&](const char* name, const char* title, std::string_view symbol, const QString& value,
                    const std::optional<QString>& detail, std::optional<double> ratio) {
        auto* c = new Card(14, grid);
        c->setObjectName(name);
        MachineCards::heightFollowsText(c);
        c->layout()->setSpacing(6);
        auto* head = new QHBoxLayout;
        head->setSpacing(6);
        auto* icon = new QLabel(c);
        icon->setPixmap(Symbol::pixmap(symbol, Theme::colour("secondaryText"), 14, devicePixelRatioF()));
        head->addWidget(icon, 0, Qt::AlignTop);
        auto* t = new TintedLabel(QCoreApplication::translate("Tolvane", title), Theme::TextStyle::callout,
                                  "secondaryText", c);
        t->setWordWrap(true);
        head->addWidget(t, 1);
        c->layout()->addLayout(head);
        auto* v = new QLabel(value, c);
        v->setObjectName("machineSummaryValue");
        QFont vf = Theme::font(Theme::TextStyle::title2);
        vf.setWeight(QFont::DemiBold);
        v->setFont(vf);
        v->setTextFormat(Qt::PlainText);
        v->setWordWrap(true);
        c->layout()->addWidget(v);
        auto* d = new TintedLabel(
            keepSizesTogether(detail.value_or(QCoreApplication::translate("Tolvane", "Không đọc được"))),
            Theme::TextStyle::callout, "secondaryText", c);
        d->setObjectName("machineSummaryDetail");
        // The chip's detail is its full name: the cards' columns are narrower than many.
        d->setTextFormat(Qt::PlainText);
        d->setWordWrap(true);
        c->layout()->addWidget(d);
        if (ratio) c->layout()->addWidget(ratioBar(*ratio, accent(monitor_), c));
        layout->addWidget(c);
    };
    // The detail line takes the first of these that applies: the GPU core count, then the split
    // into performance and efficiency cores, then the chip's full name.
    std::optional<QString> chipDetail;
    if (h.gpuCores) chipDetail = QCoreApplication::translate("Tolvane", "%n nhân GPU", nullptr, *h.gpuCores);
    else if (h.appleSilicon)
        chipDetail = QCoreApplication::translate("Tolvane", "%1 hiệu năng, %2 tiết kiệm")
                         .arg(h.performanceCores)
                         .arg(h.efficiencyCores);
    else chipDetail = q(h.chip);
    card("machineSummaryChip", QT_TRANSLATE_NOOP("Tolvane", "Chip"), "cpu",
         QCoreApplication::translate("Tolvane", "%n nhân", nullptr, h.totalCores), chipDetail, std::nullopt);
    const QString ram = QString::number(h.ramGB()) + " GB";
    if (const auto& s = monitor_.system()) {
        const auto& m = s->memory;
        // A total of 0 counts as nothing used, which avoids a division by zero, and the share is
        // capped at 1 in case the parts add up to more than the total. With 6 GB of apps, 2 GB
        // wired and 1 GB compressed out of 16 GB, it is 9 / 16 = 0.5625.
        const double used = m.total ? std::min(1.0, double(m.app + m.wired + m.compressed) / double(m.total)) : 0.0;
        card("machineSummaryMemory", QT_TRANSLATE_NOOP("Tolvane", "Bộ nhớ"), "memorychip", ram,
             QCoreApplication::translate("Tolvane", "Đang dùng %1").arg(q(Format::percent(used))), used);
    } else {
        // Before the first system reading there is no usage to show, so the card gives the memory
        // type instead and has no bar.
        card("machineSummaryMemory", QT_TRANSLATE_NOOP("Tolvane", "Bộ nhớ"), "memorychip", ram,
             h.memoryType ? std::optional<QString>(q(*h.memoryType)) : std::nullopt, std::nullopt);
    }
    // The card joins three sources: the size from the hardware record, the free space from the
    // live reading and the bar from the system reading. Each can be missing by itself, so each has
    // its own fallback: a dash for a size of 0, the unreadable text, or no bar.
    card("machineSummaryDisk", QT_TRANSLATE_NOOP("Tolvane", "Ổ đĩa"), "internaldrive",
         h.diskBytes ? q(Format::bytes(h.diskBytes, 0)) : QString("-"),
         live_ && live_->diskFree
             ? std::optional<QString>(
                   QCoreApplication::translate("Tolvane", "Còn trống %1").arg(q(Format::bytes(*live_->diskFree, 1))))
             : std::nullopt,
         MachineTexts::diskRatio(monitor_.system() ? std::optional<Disk>(monitor_.system()->disk) : std::nullopt));
    if (live_ && live_->battery) {
        const auto& b = *live_->battery;
        const auto capacity = b.capacityPercent();
        card("machineSummaryBattery", QT_TRANSLATE_NOOP("Tolvane", "Dung lượng tối đa của pin"), "battery.100percent",
             capacity ? QString::number(*capacity) + "%" : QString("-"),
             b.cycleCount ? std::optional<QString>(
                                QCoreApplication::translate("Tolvane", "%n lần sạc", nullptr, int(*b.cycleCount)))
                          : std::nullopt,
             std::nullopt);
    }
    return grid;
}

QWidget* MachinePage::memoryCard() {
    auto* c = new Card(16, content_);
    c->setObjectName("machineMemoryCard");
    MachineCards::heightFollowsText(c);
    c->layout()->setSpacing(12);
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(QCoreApplication::translate("Tolvane", "Bộ nhớ"), c);
    title->setFont(Theme::font(Theme::TextStyle::headline));
    head->addWidget(title);
    head->addStretch(1);
    c->layout()->addLayout(head);
    const auto& s = monitor_.system();
    // Without a system reading the card keeps its title and a waiting line. The systemChanged
    // signal rebuilds the page, and the full card then takes this one's place.
    if (!s) {
        c->layout()->addWidget(new TintedLabel(QCoreApplication::translate("Tolvane", "Đang đọc..."),
                                               Theme::TextStyle::body, "secondaryText", c));
        return c;
    }
    // Added to the heading row after its stretch, which pushes it to the right edge. Any swap in
    // use at all turns it orange.
    auto* swap = new TintedLabel(
        QCoreApplication::translate("Tolvane", "Swap đang dùng %1").arg(q(Format::bytes(s->swap.used, 1))),
        Theme::TextStyle::callout, s->swap.used > 0 ? "orange" : "secondaryText", c);
    swap->setObjectName("machineSwap");
    head->addWidget(swap);
    const auto& m = s->memory;
    const uint64_t used = m.app + m.wired + m.compressed;
    QColor freeColour = Theme::colour("primaryText");
    freeColour.setAlphaF(0.12f);
    // One list feeds both the bar and the legend, so their order and colours cannot drift apart.
    const std::vector<std::pair<const char*, std::pair<uint64_t, QColor>>> segments = {
        {QT_TRANSLATE_NOOP("Tolvane", "Ứng dụng"), {m.app, Theme::colour("blue")}},
        {QT_TRANSLATE_NOOP("Tolvane", "Nén"), {m.compressed, Theme::colour("purple")}},
        {QT_TRANSLATE_NOOP("Tolvane", "Wired"), {m.wired, Theme::colour("grey")}},
        {QT_TRANSLATE_NOOP("Tolvane", "Trống"), {m.total > used ? m.total - used : 0, freeColour}},
    };
    std::vector<std::pair<uint64_t, QColor>> bar;
    for (const auto& s2 : segments) bar.push_back(s2.second);
    c->layout()->addWidget(new SegmentBar(bar, m.total, c));
    c->layout()->addWidget(memoryLegend(segments, c));
    const HardwareInfo& h = monitor_.hardware();
    if (h.appleSilicon) {
        auto* note = new TintedLabel(QCoreApplication::translate("Tolvane", "%1 GB %2, dùng chung cho CPU và GPU.")
                                         .arg(h.ramGB())
                                         .arg(q(h.memoryType.value_or(""))),
                                     Theme::TextStyle::callout, "secondaryText", c);
        c->layout()->addWidget(note);
    }
    return c;
}

QWidget* MachinePage::scanFooter() {
    auto* w = new QWidget(content_);
    w->setObjectName("machineScanFooter");
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (const auto& notice = monitor_.hardwareNotice()) {
        auto* n = new TintedLabel(keepSizesTogether(*notice), Theme::TextStyle::body, "green", w);
        n->setObjectName("machineNotice");
        n->setTextFormat(Qt::PlainText);
        n->setWordWrap(true); // it names the model, as long as the firmware has it
        column->addWidget(n);
    }
    auto* row = new QHBoxLayout;
    // scannedAt is in seconds since the epoch and may carry a fraction, which is dropped.
    // fromSecsSinceEpoch gives local time, so the text follows the machine's time zone.
    const QString when = QLocale().toString(
        QDateTime::fromSecsSinceEpoch(qint64(std::floor(monitor_.hardware().scannedAt))), "dd/MM/yyyy HH:mm");
    auto* scanned = new TintedLabel(QCoreApplication::translate("Tolvane", "Quét lúc %1").arg(when),
                                    Theme::TextStyle::body, "secondaryText", w);
    scanned->setObjectName("machineScannedAt");
    row->addWidget(scanned);
    row->addStretch(1);
    auto* rescan = new QPushButton(QCoreApplication::translate("Tolvane", "Quét lại"), w);
    rescan->setObjectName("machineRescan");
    // The button only asks the monitor for a scan and changes nothing here. New results reach the
    // page through the monitor's signals connected in the constructor, and the rebuild they cause
    // replaces this button along with the rest of the footer.
    connect(rescan, &QPushButton::clicked, &monitor_, &Monitor::rescanHardware);
    row->addWidget(rescan);
    column->addLayout(row);
    auto* note = new TintedLabel(
        QCoreApplication::translate("Tolvane",
                                    "Chỉ đọc thông tin trên máy, không gửi đi đâu. Không đọc số serial. Thông tin tĩnh "
                                    "lưu ở hardware.json (chỉ bạn đọc được); số đang chạy không lưu."),
        Theme::TextStyle::callout, "secondaryText", w);
    note->setWordWrap(true);
    column->addWidget(note);
    return w;
}

} // namespace tolvane
