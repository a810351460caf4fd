// Every value comes from PopoverModel; this file only lays it out. The body is
// replaced as a whole on the next event-loop turn after any change, so a
// burst of Monitor signals costs one rebuild.
#include "popover/PopoverContent.hpp"
#include "services/QtText.hpp"
#include "inbox/InboxStrip.hpp"
#include "services/Inbox.hpp"
#include "services/Settings.hpp"

#include "widgets/KeyHint.hpp"
#include "popover/PopoverModel.hpp"
#include "health/AdviceCard.hpp"
#include "widgets/AreaChart.hpp"
#include "widgets/CandidateIcon.hpp"
#include "widgets/Collecting.hpp"
#include "widgets/FillBar.hpp"
#include "widgets/GlyphRoom.hpp"
#include "widgets/GroupIcon.hpp"
#include "widgets/HealthRing.hpp"
#include "widgets/Panels.hpp"
#include "widgets/Spinner.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TintedLabel.hpp"

#include <QCoreApplication>
#include <QFrame>
#include <QLocale>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolvane {

namespace {

// Builds the popover's widgets from a PopoverModel and wires their controls back to the Monitor. A
// Monitor signal reaches scheduleRebuild(), which queues rebuild(); that takes a fresh model, has
// the section builders make a new body and footer, swaps them in through body_ and foot_ and
// applies the stored height limit again. The model lives only for the length of that call, so a
// handler that runs later must keep its own copy of what it needs. Controls that lead to the main
// window set Monitor state and call open(), which runs the callback handed to the constructor.
QFont figureFont() {
    QFont font = Theme::font(Theme::TextStyle::body);
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    return font;
}

// A rounded tile filled with the text colour at 5 %.
class CellTile final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The colour is read at paint time, so the tile follows a palette change without being
        // built again.
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.05);
        RoundPanel::paint(p, QRectF(rect()), fill, {}, 10);
    }
};

// A 4 px share bar filled over `fill` of its width from the leading edge.
class ShareBar final : public QWidget {
  public:
    ShareBar(double fill, QColor colour, QWidget* parent) : QWidget(parent), fill_(fill), colour_(colour) {
        setFixedHeight(4);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor track = palette().color(QPalette::WindowText);
        track.setAlphaF(0.08);
        // `fill_` is a fraction, not a percentage. A cell's bar comes out about 70 px wide, so 0.5
        // fills about 35 px and the model's minimum of 0.03 still about 2 px.
        FillBar::paint(p, QRectF(rect()), width() * fill_, track, colour_);
    }

  private:
    double fill_;
    QColor colour_;
};

// The scrolled part of the popover: as tall as what it holds (a plain scroll
// area stops at a few hundred pixels), up to the height it is limited to.
class BodyScroll final : public QScrollArea {
  public:
    explicit BodyScroll(QWidget* parent) : QScrollArea(parent) {
        setObjectName("popoverScroll");
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // With the Maximum policy the size hint is the upper bound: the layout may make the area
        // shorter than its content but not stretch it past the content's end.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
        viewport()->setAutoFillBackground(false);
    }

    // The height is 0 until setWidget() has been called; afterwards it is whatever the content
    // asks for.
    QSize sizeHint() const override { return {PopoverContent::width, widget() ? widget()->sizeHint().height() : 0}; }
    // A minimum height of 0 lets a tight limit squeeze this part away entirely while the footer
    // keeps its full height.
    QSize minimumSizeHint() const override { return {PopoverContent::width, 0}; }

  protected:
    // What it holds sizes itself to its content: the popover follows.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // QScrollArea installs itself as event filter on its widget, so the content's resizes
        // arrive here. updateGeometry() makes the outer layout ask for sizeHint() again; without
        // it the popover would keep its old height.
        if (watched == widget() && event->type() == QEvent::Resize) updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

QToolButton* iconButton(const char* symbol, const QString& tip, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(Symbol::icon(symbol, Theme::colour("secondaryText"), 16));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(tip);
    // The button has no text, so the tip doubles as its accessible name. A caller that wants a
    // shorter name sets it afterwards, as the close button in topApps() does.
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel* text(const QString& value, Theme::TextStyle style, const char* colour, QWidget* parent) {
    return new TintedLabel(value, style, colour, parent);
}

} // namespace

// The Monitor is held by reference and has to outlive this widget. `openWindow` may be empty;
// open() then does nothing. The scroll area and both layouts must exist before the first
// rebuild(), which places the body and the footer in them.
PopoverContent::PopoverContent(Monitor& monitor, std::function<void()> openWindow, QWidget* parent)
    : QWidget(parent), monitor_(monitor), openWindow_(std::move(openWindow)) {
    // Before the first label is made: a label polished without the room for
    // its letters keeps a line's height until something lays it out again,
    // and a picture of the popover is taken before anything does.
    GlyphRoom::install();
    setObjectName("popoverContent");
    setFixedWidth(width);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The popover is held at its layout's size hint, so it grows and shrinks with the content and
    // a resize() from outside has no lasting effect.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Everything above the footer scrolls when the screen is too short for it.
    scroll_ = new BodyScroll(this);
    auto* scrolled = new QWidget;
    scrolled->setObjectName("popoverScrolled");
    auto* column = new QVBoxLayout(scrolled);
    // No bottom margin here: the gap above the divider belongs to foot(), whose own top margin is
    // 10.
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(0);
    // The scroll area does not resize its widget unless told to, so this layout has to keep the
    // widget at its content's size. BodyScroll reacts to exactly that resize.
    column->setSizeConstraint(QLayout::SetFixedSize);
    // The scroll area takes ownership of the widget, whose layout has to be installed before this
    // call.
    scroll_->setWidget(scrolled);
    // Has to follow setWidget(), which turns background filling on for the widget it is given.
    scrolled->setAutoFillBackground(false);
    layout->addWidget(scroll_);
    // A value shown in the body needs its signal in this list, or it goes stale until some other
    // signal causes a rebuild. The member pointers must all have the same type for the list to be
    // deduced.
    for (auto signal :
         {&Monitor::systemChanged, &Monitor::processesChanged, &Monitor::historyChanged, &Monitor::levelsChanged,
          &Monitor::thresholdsChanged, &Monitor::candidatesChanged, &Monitor::suggestionsChanged})
        connect(&monitor_, signal, this, &PopoverContent::scheduleRebuild);
    // Called directly instead of scheduled, so body_ and foot_ are set when the constructor
    // returns and limitHeight() can already measure the footer.
    rebuild();
}

void PopoverContent::scheduleRebuild() {
    if (pending_) return;
    pending_ = true;
    // With `this` as the context object, the queued call is dropped if the popover is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, not after: a signal that arrives while rebuild() runs can
        // then queue another round instead of being swallowed.
        pending_ = false;
        rebuild();
    });
}

// The limit is stored as well as applied, because each rebuild brings a new footer and has to work
// out the scrolled part's share again.
void PopoverContent::limitHeight(int height) {
    limit_ = height;
    applyLimit();
}

void PopoverContent::applyLimit() {
    const int bottom = foot_ ? foot_->sizeHint().height() : 0;
    // The footer's height comes off the limit first: with a limit of 700 and a footer of 60, the
    // scrolled part gets at most 640, and with a limit of 40 it gets 0, not a negative height. An
    // unlimited popover skips the subtraction, so its maximum stays at Qt's own.
    scroll_->setMaximumHeight(limit_ >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : std::max(0, limit_ - bottom));
}

void PopoverContent::open() const {
    // Calling an empty std::function throws, hence the check.
    if (openWindow_) openWindow_();
}

// The new parts are built completely before the old ones are taken out. A direct call leaves
// pending_ alone, so a rebuild that was already queued still runs afterwards.
void PopoverContent::rebuild() {
    const PopoverModel model = PopoverModel::of(monitor_);
    auto* body = new QWidget(this);
    body->setObjectName("popoverBody");
    // 32 is the left and right margin of 16 each that the scrolled column adds, which brings the
    // total back to the full width.
    body->setFixedWidth(width - 32);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(head(model));
    // The first unread notice; opening it sets the page, then opens the window.
    auto* slot = new QWidget(body);
    slot->setObjectName("inboxStripSlot");
    auto* slotLayout = new QVBoxLayout(slot);
    slotLayout->setContentsMargins(0, 10, 0, 0);
    slotLayout->addWidget(new InboxStrip(
        Inbox::shared(),
        [this](Page page, const std::optional<QString>& settingsTab) {
            // The tab first: the settings page opens on the stored one.
            if (settingsTab) monitor_.settings().setSettingsTab(*settingsTab);
            monitor_.setPage(page);
            open();
        },
        slot));
    column->addWidget(slot);

    if (model.sampled) {
        auto* advice = new AdviceCard(
            true,
            [this](Advice::Action action) {
                // perform() has set the page; open the window on it.
                if (action != Advice::Action::none) open();
            },
            body);
        // The advice is read straight from the Monitor, not through the model. Both are read
        // within this one call, so they describe the same state as long as nothing changes the
        // Monitor in between.
        advice->setAdvice(monitor_.advice());
        connect(advice, &AdviceCard::acted, &monitor_, &Monitor::perform);
        column->addSpacing(12);
        column->addWidget(advice);
        column->addSpacing(12);
        column->addWidget(cells(model));
        column->addSpacing(14);
        column->addWidget(history(model));
        column->addSpacing(14);
        column->addWidget(topApps(model));
    } else {
        auto* spinner = new Spinner(20, body);
        spinner->setObjectName("popoverSpinner");
        auto* holder = new QHBoxLayout;
        holder->setContentsMargins(30, 30, 30, 30);
        holder->addWidget(spinner, 0, Qt::AlignCenter);
        column->addLayout(holder);
    }

    // Swaps `now` in at the old widget's place in the layout, or appends it the first time, when
    // `old` is still null. `old` is a reference to body_ or foot_, so the member points to the new
    // widget afterwards.
    const auto replace = [](QLayout* layout, QWidget*& old, QWidget* now) {
        if (old) {
            // replaceWidget() gives the old layout item back to the caller, who must delete it;
            // the old widget itself is not deleted by this and stays a child of its parent.
            delete layout->replaceWidget(old, now);
            // The old widget lives on until control is back in the event loop, so a handler of one
            // of its buttons can still return through it. Hiding it at once takes it off the
            // screen and switches off its shortcuts, which would otherwise clash with those of the
            // new footer.
            old->deleteLater();
            old->hide();
        } else {
            layout->addWidget(now);
        }
        old = now;
        // A child added to a parent that is already visible starts hidden, and layouts leave
        // hidden widgets out of their size. Showing it now makes the size hints right for
        // applyLimit() and for a caller that measures the popover next.
        now->show();
    };
    replace(scroll_->widget()->layout(), body_, body);
    // The footer stays in view under the scrolled part.
    replace(layout(), foot_, foot());
    // Has to come after the swap, since it measures the new footer.
    applyLimit();
}

// Adds the margins and the divider around the button row that footer() makes. This box, not the
// row, is what foot_ holds, so applyLimit() counts the divider and the gaps too.
QWidget* PopoverContent::foot() {
    auto* box = new QWidget(this);
    box->setObjectName("popoverFoot");
    auto* under = new QVBoxLayout(box);
    under->setContentsMargins(16, 10, 16, 16);
    under->setSpacing(0);
    auto* divider = new QFrame(box);
    divider->setObjectName("popoverDivider");
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    // A plain line frame is drawn in the widget's foreground role, so this sets the divider's
    // colour and keeps it tied to the palette.
    divider->setForegroundRole(QPalette::Mid);
    under->addWidget(divider);
    under->addSpacing(10);
    under->addWidget(footer());
    return box;
}

QWidget* PopoverContent::head(const PopoverModel& model) {
    // Made without a parent, like the other sections: it is handed over when rebuild() adds it to
    // the body's layout.
    auto* row = new QWidget;
    row->setObjectName("popoverHead");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new HealthRing(model.score, 44, {}, row), 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(1);
    auto* verdict = text(q(model.verdict), Theme::TextStyle::title3, "primaryText", row);
    verdict->setObjectName("popoverVerdict");
    QFont bold = verdict->font();
    bold.setBold(true);
    verdict->setFont(bold);
    words->addWidget(verdict);
    // Beside a good score, the alert that made the verdict grave says why.
    if (!model.alert.empty()) {
        auto* alert = text(q(model.alert), Theme::TextStyle::callout, model.alertColourName.c_str(), row);
        alert->setObjectName("popoverAlert");
        alert->setWordWrap(true);
        words->addWidget(alert);
    }
    // Before the first sample both figures are empty strings, so the line is left out.
    if (model.sampled) {
        // The two-argument arg() fills both places in one pass, so a percent sign inside the first
        // value cannot be taken for a placeholder.
        auto* line =
            text(QCoreApplication::translate("Tolvane", "Swap %1 · RAM %2").arg(q(model.swapUsed), q(model.ramUsed)),
                 Theme::TextStyle::callout, "secondaryText", row);
        line->setObjectName("popoverHeadLine");
        words->addWidget(line);
    }
    // The words take all spare width, which pushes the palette button to the right edge.
    layout->addLayout(words, 1);
    auto* palette = new QToolButton(row);
    palette->setObjectName("popoverPalette");
    palette->setAutoRaise(true);
    palette->setToolTip(QCoreApplication::translate("Tolvane", "Tìm hoặc ra lệnh"));
    palette->setAccessibleName(QCoreApplication::translate("Tolvane", "Mở bảng lệnh"));
    auto* keys = new QHBoxLayout(palette);
    keys->setContentsMargins(0, 0, 0, 0);
    auto* hint = new KeyHint("Ctrl+K", palette);
    // The hint covers the button, so it has to let mouse events through or the clicks would not
    // reach the button.
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    keys->addWidget(hint);
    // A tool button works out its size from its own icon and text and ignores a layout placed
    // inside it. The size is therefore set from the hint, with 2 px to spare on each side.
    palette->setMinimumSize(hint->sizeHint() + QSize(4, 4));
    // The palette is laid over the main window's content, so the window is opened before the
    // palette is asked for.
    connect(palette, &QToolButton::clicked, this, [this] {
        open();
        monitor_.setShowPalette(true);
    });
    layout->addWidget(palette, 0, Qt::AlignVCenter);
    return row;
}

QWidget* PopoverContent::cells(const PopoverModel& model) {
    auto* row = new QWidget;
    row->setObjectName("popoverCells");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Makes one tile whose last line is either a share bar or a caption: a non-null `bar` wins and
    // `under` is then ignored. `bar` points into the model and is read only during the call.
    const auto cell = [&](const char* name, const QString& label, const QString& value, const PopoverModel::Cell* bar,
                          const QString& under) {
        auto* tile = new CellTile(row);
        tile->setObjectName(name);
        auto* stack = new QVBoxLayout(tile);
        stack->setContentsMargins(10, 10, 10, 10);
        stack->setSpacing(5);
        stack->addWidget(text(label, Theme::TextStyle::callout, "secondaryText", tile));
        auto* figure = text(value, Theme::TextStyle::body, "primaryText", tile);
        figure->setObjectName("popoverCellValue");
        figure->setFont(figureFont());
        stack->addWidget(figure);
        if (bar) stack->addWidget(new ShareBar(bar->fill, Theme::colour(bar->colourName), tile));
        else stack->addWidget(text(under, Theme::TextStyle::callout, "secondaryText", tile));
        // Equal stretch shares the row out: 288 px less two gaps of 8 leaves about 90 px for each
        // of the three tiles.
        layout->addWidget(tile, 1);
    };
    cell("popoverRAM", QCoreApplication::translate("Tolvane", "RAM"), q(model.ram.value), &model.ram, {});
    cell("popoverSwap", QCoreApplication::translate("Tolvane", "Swap"), q(model.swap.value), &model.swap, {});
    // A session count has no ratio to draw, so the null bar selects the caption.
    cell("popoverSessions", QCoreApplication::translate("Tolvane", "Phiên AI"), QLocale().toString(model.sessions),
         nullptr, QCoreApplication::translate("Tolvane", "Đang mở"));
    return row;
}

QWidget* PopoverContent::history(const PopoverModel& model) {
    auto* box = new QWidget;
    box->setObjectName("popoverHistory");
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    auto* title = new QHBoxLayout;
    auto* heading = text(QCoreApplication::translate("Tolvane", "Swap · lịch sử gần đây"), Theme::TextStyle::callout,
                         "secondaryText", box);
    QFont medium = heading->font();
    medium.setWeight(QFont::Medium);
    heading->setFont(medium);
    title->addWidget(heading);
    title->addStretch();
    title->addWidget(text(q(model.swapUsed), Theme::TextStyle::callout, "secondaryText", box));
    stack->addLayout(title);
    // The chart's threshold is the yellow swap limit, while the bar in the swap cell is measured
    // against the red one. Both use the same colour name, so they change colour together.
    auto* chart = new AreaChart(model.chart, model.chartThreshold, Theme::colour(model.chartColourName), 30);
    // `collecting` is true up to and including five history points. It is passed along with the
    // chart instead of leaving the section out, so the popover keeps this section from the first
    // sample on.
    auto* collecting = new Collecting(chart, model.collecting, box);
    collecting->setObjectName("popoverChart");
    stack->addWidget(collecting);
    return box;
}

QWidget* PopoverContent::topApps(const PopoverModel& model) {
    auto* box = new QWidget;
    box->setObjectName("popoverTopApps");
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    auto* heading = text(QCoreApplication::translate("Tolvane", "Dùng nhiều RAM nhất"), Theme::TextStyle::callout,
                         "secondaryText", box);
    QFont medium = heading->font();
    medium.setWeight(QFont::Medium);
    heading->setFont(medium);
    stack->addWidget(heading);
    // Each row ends up with either a lock beside the name or a close button at the far right,
    // decided by closable(). With no items only the heading is left.
    for (const auto& top : model.top) {
        auto* row = new QWidget(box);
        row->setObjectName("popoverTopRow");
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        // A matched candidate supplies the icon even when it is blocked; only a row without a
        // match falls back to the icon of its group.
        if (top.candidate) line->addWidget(new CandidateIcon(*top.candidate, 22, row));
        else line->addWidget(new GroupIcon(top.item.group, 22, row));
        auto* name = text(q(top.item.name), Theme::TextStyle::callout, "primaryText", row);
        name->setObjectName("popoverTopName");
        line->addWidget(name, 0);
        if (!top.closable()) {
            auto* lock = new QLabel(row);
            lock->setObjectName("popoverLock");
            lock->setPixmap(Symbol::icon("lock.fill", Theme::colour("tertiaryText"), 12).pixmap(12, 12));
            // A lock has two causes: a blocked candidate gives its own reason, and an item with no
            // matching candidate gets the general text.
            lock->setToolTip(top.candidate && top.candidate->blockedReason
                                 ? q(*top.candidate->blockedReason)
                                 : QCoreApplication::translate("Tolvane", "Không đóng từ đây"));
            lock->setAccessibleName(QCoreApplication::translate("Tolvane", "Không đóng từ đây"));
            line->addWidget(lock);
        }
        line->addStretch(1);
        line->addWidget(text(q(top.memory), Theme::TextStyle::callout, "secondaryText", row));
        if (top.closable()) {
            // closable() has already established that the candidate is present, so it can be
            // dereferenced here and below.
            const QString candidateName = q(top.candidate->name);
            auto* close = iconButton("xmark.circle",
                                     QCoreApplication::translate("Tolvane", "Đóng %1… (sẽ hỏi lại)").arg(candidateName),
                                     "popoverClose", row);
            // Replaces the name iconButton() took from the tip, leaving out the remark about the
            // confirmation.
            close->setAccessibleName(QCoreApplication::translate("Tolvane", "Đóng %1").arg(candidateName));
            // Copied because the click comes long after the model, and `top` with it, is gone.
            const std::string id = top.candidate->id;
            connect(close, &QToolButton::clicked, this, [this, id] {
                // Nothing is closed here. The click preselects this one candidate, replacing an
                // earlier preselection with a set of one, and then leads to the free-RAM page,
                // where the quit is confirmed.
                monitor_.setFreeRAMPreselect(std::set<std::string>{id});
                monitor_.setPage(Page::freeRAM);
                open();
            });
            line->addWidget(close);
        }
        stack->addWidget(row);
    }
    return box;
}

QWidget* PopoverContent::footer() {
    auto* row = new QWidget;
    row->setObjectName("popoverFooter");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto* openButton = new QToolButton(row);
    openButton->setObjectName("popoverOpen");
    openButton->setAutoRaise(true);
    openButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    {
        // Fusion puts the text right against the icon: the icon carries its own gap.
        const qreal ratio = openButton->devicePixelRatioF();
        // Sized in device pixels but drawn in logical ones: at a ratio of 2 the pixmap is 44 by
        // 32, and the icon covers the left 16 of 22 logical pixels, leaving a gap of 6 before the
        // text.
        QPixmap padded(QSize(22, 16) * ratio);
        padded.setDevicePixelRatio(ratio);
        // A new pixmap's content is undefined until it is filled.
        padded.fill(Qt::transparent);
        QPainter painter(&padded);
        Symbol::icon("macwindow", Theme::colour("secondaryText"), 16).paint(&painter, QRect(0, 0, 16, 16));
        // Painting has to end before the pixmap is copied into the icon.
        painter.end();
        openButton->setIcon(QIcon(padded));
        openButton->setIconSize(QSize(22, 16));
    }
    openButton->setText(QCoreApplication::translate("Tolvane", "Mở %1").arg("Tolvane"));
    openButton->setFont(Theme::font(Theme::TextStyle::callout));
    QPalette muted = openButton->palette();
    muted.setColor(QPalette::ButtonText, Theme::colour("secondaryText"));
    openButton->setPalette(muted);
    // Must stay after setText(), which clears a shortcut set earlier. It works only while the
    // popover is the active window.
    openButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    connect(openButton, &QToolButton::clicked, this, [this] {
        monitor_.setPage(monitor_.page());
        open();
    });
    layout->addWidget(openButton);
    // Keeps the open button at the left edge and the three icon buttons together at the right.
    layout->addStretch(1);
    auto* about = iconButton("info.circle", QCoreApplication::translate("Tolvane", "Giới thiệu %1").arg("Tolvane"),
                             "popoverAbout", row);
    connect(about, &QToolButton::clicked, this, [this] {
        monitor_.setPage(Page::about);
        open();
    });
    layout->addWidget(about);
    auto* settings = iconButton("gearshape", QCoreApplication::translate("Tolvane", "Cài đặt"), "popoverSettings", row);
    connect(settings, &QToolButton::clicked, this, [this] {
        monitor_.setPage(Page::settings);
        open();
    });
    layout->addWidget(settings);
    auto* quit =
        iconButton("power", QCoreApplication::translate("Tolvane", "Thoát %1").arg("Tolvane"), "popoverQuit", row);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Queued, so the click is handled to its end before the application is told to quit from the
    // event loop.
    connect(quit, &QToolButton::clicked, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    layout->addWidget(quit);
    return row;
}

} // namespace tolvane
