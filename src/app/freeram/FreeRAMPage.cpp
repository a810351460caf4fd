// The free-RAM page's sections, rebuilt from the Monitor's state at every
// change; the selection, and the rows' order while held, are the only state
// it keeps.
#include "freeram/FreeRAMPage.hpp"
#include "services/QtText.hpp"

#include "base/Format.hpp"
#include "freeram/BeforeAfterBar.hpp"
#include "freeram/CandidateRow.hpp"
#include "freeram/SlowMacPanel.hpp"
#include "widgets/AccentChoice.hpp"
#include "widgets/Card.hpp"
#include "widgets/CandidateIcon.hpp"
#include "widgets/GroupIcon.hpp"
#include "widgets/Panels.hpp"
#include "widgets/SectionTitle.hpp"
#include "widgets/TableColumns.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TintedLabel.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QVariant>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace tolvane {

namespace {

// A circle in the accent's gradient at 15 % under the wand symbol.
class WandCircle : public QWidget {
  public:
    WandCircle(std::pair<QColor, QColor> tones, QWidget* parent) : QWidget(parent), tones_(tones) {
        setFixedSize(84, 84);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, width(), height());
        QColor a = tones_.first, b = tones_.second;
        a.setAlphaF(0.15);
        b.setAlphaF(0.15);
        g.setColorAt(0, a);
        g.setColorAt(1, b);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(rect());
        const QPixmap symbol = Symbol::pixmap("wand.and.stars", tones_.first, 36, devicePixelRatioF());
        // Centres the symbol: (84 - 36) / 2 leaves 24 on each side.
        p.drawPixmap((width() - 36) / 2, (height() - 36) / 2, symbol);
    }

  private:
    std::pair<QColor, QColor> tones_;
};

// A bare vertical container. The page keeps three of these for its whole life and swaps only what
// is in their layouts.
QWidget* column(QWidget* parent, int spacing) {
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    return w;
}

} // namespace

// A timestamp still at distantPast means no process reading has come in yet; the header and the
// lists then say so instead of claiming that there is nothing to close.
bool FreeRAMPage::read(const Monitor& monitor) { return monitor.processes().timestamp != distantPast; }

// Builds the three lasting containers, then connects the Monitor's signals. `lists_` must outlive
// the rebuilds because the pointer hold watches it; replacing it would lose the hold.
FreeRAMPage::FreeRAMPage(Monitor& monitor, QWidget* parent) : PageContainer(parent), monitor_(monitor) {
    setObjectName("freeRAMPage");
    content_ = new QWidget;
    content_->setObjectName("freeRAMContent");
    new QVBoxLayout(content_);
    content_->layout()->setContentsMargins(0, 0, 0, 0);
    static_cast<QVBoxLayout*>(content_->layout())->setSpacing(16);
    top_ = column(content_, 16);
    lists_ = column(content_, 16);
    lists_->setObjectName("freeRAMLists");
    foot_ = column(content_, 0);
    for (QWidget* part : {top_, lists_, foot_}) content_->layout()->addWidget(part);
    addSection(content_);
    // The pointer over the lists holds the rows' order; it catches up a moment after the pointer leaves.
    hold_ = new PointerHold(lists_);
    // Once released, the next rebuild passes no earlier rows to FreeRAMModel::shown, so ended rows
    // go and kept or unkept ones move to their lists.
    connect(hold_, &PointerHold::heldChanged, this, [this](bool held) {
        if (!held) scheduleRebuild();
    });
    // The window system reports no move when the rows move under a resting
    // pointer: the hover would stay on the row that was there until it moves.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // Scrolling can change the value many times before the event loop runs again; the flag
        // folds these changes into one queued pointAgain.
        if (std::exchange(pointing_, true)) return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Reset before the call, so that a scroll caused by the new hover can queue
                // another round.
                pointing_ = false;
                pointAgain();
            },
            Qt::QueuedConnection);
    });
    // Quits that ended before the page was made say nothing about what the user ticks on it.
    follow();

    // The same way out as the two quit buttons, which are disabled while nothing is ticked; the
    // shortcut has to test that itself.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Backspace), this);
    connect(shortcut, &QShortcut::activated, this, [this] {
        if (!selection_.ids.empty()) confirm();
    });

    // Each of these can take a row out of the selection; the rebuild follows.
    for (auto signal : {&Monitor::candidatesChanged, &Monitor::keptIDsChanged, &Monitor::actionStatesChanged})
        connect(&monitor_, signal, this, &FreeRAMPage::follow);
    // A request that arrives while the page is hidden stays in the Monitor for showEvent to take.
    // One handled here is cleared afterwards so that the next showing does not apply it again; if
    // clearing raises the signal once more, the empty request returns early.
    connect(&monitor_, &Monitor::freeRAMPreselectChanged, this, [this] {
        if (!isVisible() || !monitor_.freeRAMPreselect()) return;
        const auto request = *monitor_.freeRAMPreselect();
        selection_.apply(request, monitor_.candidates(), monitor_.keptIDs());
        monitor_.setFreeRAMPreselect(std::nullopt);
        scheduleRebuild();
    });
    // None of these feeds the selection, so they skip follow() and only ask for new widgets.
    for (auto signal :
         {&Monitor::systemChanged, &Monitor::levelsChanged, &Monitor::processesChanged, &Monitor::thresholdsChanged})
        connect(&monitor_, signal, this, &FreeRAMPage::scheduleRebuild);
    // Run directly, so that `header_` exists before any tick asks refreshSelection to replace it.
    rebuild();
}

// Settles the selection before rebuilding, since the lists, the header and the buttons all read
// it. The idle threshold is turned from minutes into seconds, 30 giving 1800, and idleness is
// measured at the time of the reading rather than at the moment of showing.
void FreeRAMPage::showEvent(QShowEvent* event) {
    PageContainer::showEvent(event);
    const double idle = monitor_.thresholds().idleMinutes * 60;
    if (selection_.appear(monitor_.freeRAMPreselect(), monitor_.candidates(), monitor_.keptIDs(), idle,
                          monitor_.readingTime()))
        monitor_.setFreeRAMPreselect(std::nullopt);
    rebuild();
}

// Icons and symbol pixmaps are made with the colours of the moment they are built, so a palette
// change needs new ones.
void FreeRAMPage::changeEvent(QEvent* event) {
    PageContainer::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) scheduleRebuild();
}

// Notes the scroll value and, where there is one, a row to hold still: the one with `id`, or the
// one under the pointer when `id` is empty. If no row matches, `a.id` stays empty and restore()
// puts back the scroll value alone. Rows of the kept card are plain widgets and are not looked at.
FreeRAMPage::Anchor FreeRAMPage::anchor(const std::string& id) const {
    Anchor a;
    a.value = verticalScrollBar()->value();
    for (auto* row : lists_->findChildren<CandidateRow*>("candidateRow")) {
        if (!row->isVisible() || (id.empty() ? !row->underMouse() : row->candidateId() != id)) continue;
        a.id = row->candidateId();
        a.y = row->mapTo(viewport(), QPoint(0, 0)).y();
        break;
    }
    return a;
}

void FreeRAMPage::restore(const Anchor& a) {
    if (!isVisible()) return; // laid out, and scrolled, once shown
    // The new rows' sizes reach the scroll area through a chain of layout
    // requests, each posted by the one before.
    for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(a.value);
    if (a.id.empty()) return;
    for (auto* row : lists_->findChildren<CandidateRow*>("candidateRow"))
        if (row->isVisible() && row->candidateId() == a.id) {
            // Corrects the scroll by how far the row has moved in the viewport. A row noted at 120
            // and now at 180 raises the value by 60, which brings it back to 120; at either end of
            // the range the bar clamps the value.
            bar->setValue(bar->value() + row->mapTo(viewport(), QPoint(0, 0)).y() - a.y);
            return;
        }
}

// Sends the window a mouse move at the pointer's present position, so that Qt works out anew which
// widget is under it.
void FreeRAMPage::pointAgain() {
    QWindow* window = this->window()->windowHandle();
    // With a button down the move would belong to a press or drag in progress, so nothing is sent.
    if (!window || !isVisible() || QGuiApplication::mouseButtons() != Qt::NoButton) return;
    const QPoint global = QCursor::pos();
    // The pointer may be over another window, or over a part of this one outside the page; neither
    // hover is this page's concern.
    if (QGuiApplication::topLevelAt(global) != window ||
        !viewport()->rect().contains(viewport()->mapFromGlobal(global)))
        return;
    QMouseEvent move(QEvent::MouseMove, window->mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton,
                     QGuiApplication::keyboardModifiers());
    QCoreApplication::sendEvent(window, &move);
}

// Records the height of each visible row while the order is held; table() then uses it as the new
// row's minimum. It has to run before the old rows are cleared.
void FreeRAMPage::noteHeights() {
    // A row kept while held shows "Đã giữ" where its button was, and its note
    // may take a line less: the rows below it would slide under the pointer.
    if (!held() || heightsWidth_ != lists_->width()) heights_.clear();
    if (!held()) return;
    heightsWidth_ = lists_->width();
    for (auto* row : lists_->findChildren<CandidateRow*>("candidateRow"))
        if (row->isVisible()) heights_[row->candidateId()] = row->height();
}

void FreeRAMPage::scheduleRebuild() {
    // A row that caused the change may still be on the stack.
    rebuildLater_.request();
}

// Passes on every candidate whose state is a finished quit, old ones included; Selection::follow
// picks out those it has not seen before.
void FreeRAMPage::follow() {
    FreeRAMModel::Ids ended;
    for (const auto& [id, state] : monitor_.actionStates())
        if (state == ActionState::quit) ended.insert(id);
    selection_.follow(monitor_.candidates(), monitor_.keptIDs(), ended);
    scheduleRebuild();
}

// Reached from inside the row's own signal, so the tables must stay as they are: replacing them
// here would destroy the row that is still emitting.
void FreeRAMPage::toggle(const std::string& id, bool on) {
    selection_.toggle(id, on);
    // The row has drawn its tick; nothing else of the lists moves.
    refreshSelection(id);
}

// Replaces what depends on the selection, the header and the bottom bar, and leaves the tables
// standing. The clicked row is the anchor because the header can change height, for instance when
// its bar appears with the first tick.
void FreeRAMPage::refreshSelection(const std::string& id) {
    const Anchor kept = anchor(id);
    // Taken from the rows on screen rather than from fresh lists, so that the header's figure
    // agrees with the held tables below it.
    const auto lists = FreeRAMModel::live(shown_);
    QWidget* header = this->header(lists);
    // replaceWidget hands back the layout item of the old header, which the caller owns; deleting
    // it frees the item and not the widget.
    delete top_->layout()->replaceWidget(header_, header);
    // Hidden at once, as deleteLater leaves it alive until the event loop gets to it and it would
    // otherwise still be drawn over the new one.
    header_->hide();
    header_->deleteLater();
    header_ = header;
    header_->show();
    Layouts::clear(foot_->layout());
    foot_->layout()->addWidget(bottomBar());
    Layouts::showAll(foot_->layout());
    // Comes last, when both the header and the foot have their new contents and the row's final
    // place can be measured.
    restore(kept);
}

// Quits nothing: it leaves the list with the Monitor as a pending confirmation. The list is drawn
// from the candidates of now, so a ticked one that has since become blocked is not in it.
void FreeRAMPage::confirm() {
    monitor_.setPendingConfirmation(FreeRAMModel::confirmList(monitor_.candidates(), selection_.ids));
}

// Replaces all contents of the three containers. The scroll anchor, the focus and the row heights
// are read from the old widgets, so these three steps must come before the clearing; putting them
// back needs the new widgets to be visible.
void FreeRAMPage::rebuild() {
    const Anchor kept = anchor();
    const std::optional<FocusMark> focus = holdFocus();
    noteHeights();
    for (QWidget* part : {top_, lists_, foot_}) Layouts::clear(part->layout());

    const auto& candidates = monitor_.candidates();
    const double idle = monitor_.thresholds().idleMinutes * 60;
    // While held, the rows shown last serve as the order to keep. They are read before the result
    // is assigned over them.
    shown_ = FreeRAMModel::shown(
        FreeRAMModel::lists(candidates, monitor_.keptIDs(), selection_.ids, idle, monitor_.readingTime()), candidates,
        monitor_.keptIDs(), held() ? &shown_ : nullptr);
    // Names are compared across the rows on screen, ended ones included, so that a greyed row and
    // a running one of the same name can still be told apart.
    std::vector<QuitCandidate> named;
    for (const auto* rows : {&shown_.suggested, &shown_.other, &shown_.kept})
        for (const auto& row : *rows) named.push_back(row.candidate);
    const auto apart = FreeRAMModel::distinctions(named);

    // Gets the live rows only: an ended row stays in its table but does not count in the header's
    // total.
    fillTop(FreeRAMModel::live(shown_));
    fillLists(apart);
    foot_->layout()->addWidget(bottomBar());
    // The new widgets must be visible first, because both restore() and returnFocus() skip hidden
    // ones.
    for (QWidget* part : {top_, lists_, foot_}) Layouts::showAll(part->layout());
    restore(kept);
    returnFocus(focus);
}

// Returns what is needed to find the focused widget's successor: its object name and the row it
// sits in. Empty when the focus is outside the page's content, in which case it is left where it
// is.
std::optional<FreeRAMPage::FocusMark> FreeRAMPage::holdFocus() {
    // The focused widget is about to go, and the focus passed on to the next
    // one would scroll the page to it: the page keeps the focus meanwhile.
    QWidget* f = QApplication::focusWidget();
    if (!f || !content_->isAncestorOf(f)) return std::nullopt;
    FocusMark mark{f->objectName(), {}};
    // Each row repeats the same kinds of widget, so the name alone would not say which row had the
    // focus. Outside any candidate row `mark.row` stays invalid.
    for (QWidget* w = f; w && w != content_; w = w->parentWidget())
        if (auto* row = qobject_cast<CandidateRow*>(w)) mark.row = row->property("candidateId");
    setFocus(Qt::OtherFocusReason);
    return mark;
}

// Gives the focus to the first widget with the marked name in the marked row. If there is none,
// the page keeps the focus that holdFocus gave it.
void FreeRAMPage::returnFocus(const std::optional<FocusMark>& focus) {
    // Only a widget the page names has a successor it can tell.
    if (!focus || focus->name.isEmpty()) return;
    for (QWidget* w : content_->findChildren<QWidget*>(focus->name)) {
        // The successor may have been built disabled, as the quit button is once the last tick is
        // gone.
        if (!w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus) continue;
        QVariant row;
        for (QWidget* p = w; p && p != content_; p = p->parentWidget())
            if (qobject_cast<CandidateRow*>(p)) row = p->property("candidateId");
        // Outside a candidate row both values are invalid and compare equal, so the header's and
        // foot's buttons are found by name alone.
        if (row != focus->row) continue;
        w->setFocus(Qt::OtherFocusReason);
        break;
    }
}

// Remembers the header on its own so that refreshSelection can swap it without touching the panels
// below it.
void FreeRAMPage::fillTop(const FreeRAMModel::Lists& lists) {
    auto* top = static_cast<QVBoxLayout*>(top_->layout());
    header_ = header(lists);
    top->addWidget(header_);
    if (SlowMacPanel::shown(monitor_.levels())) top->addWidget(new SlowMacPanel(monitor_, top_));
    if (!monitor_.processes().sessions.empty()) top->addWidget(sessionsStrip());
}

void FreeRAMPage::note(const QString& text, const char* name) {
    auto* label = new TintedLabel(text, Theme::TextStyle::callout, "secondaryText", lists_);
    label->setObjectName(name);
    label->setWordWrap(true);
    lists_->layout()->addWidget(label);
}

// The first two sections keep their titles even when empty and put a line of text in place of the
// table. An ended row still counts as a row here, so a table does not vanish under the pointer
// while the order is held.
void FreeRAMPage::fillLists(const std::map<std::string, FreeRAMModel::Distinction>& apart) {
    auto* layout = lists_->layout();
    const QString minutes = q(Format::number(monitor_.thresholds().idleMinutes, 0));
    layout->addWidget(
        new SectionTitle(QCoreApplication::translate("Tolvane", "Gợi ý tắt"),
                         QCoreApplication::translate("Tolvane", "Ít hoạt động trên %1 phút, từ 200 MB").arg(minutes)));
    if (!read(monitor_)) {
        note(QCoreApplication::translate("Tolvane", "Đang đọc…"), "freeRAMReading");
    } else if (shown_.suggested.empty()) {
        note(suggestedEmptyText(minutes), "suggestedEmpty");
    } else {
        auto* t = table(shown_.suggested, apart);
        t->setObjectName("suggestedTable");
        layout->addWidget(t);
    }
    layout->addWidget(new SectionTitle(QCoreApplication::translate("Tolvane", "Đang chạy khác")));
    if (!read(monitor_)) {
        // One "reading" line is enough.
    } else if (shown_.other.empty()) {
        note(QCoreApplication::translate("Tolvane", "Không có app hay tiến trình nào khác dùng từ 50 MB."),
             "otherEmpty");
    } else {
        auto* other = table(shown_.other, apart);
        other->setObjectName("otherTable");
        layout->addWidget(other);
    }
    // Unlike the two above, this section is left out altogether when there is nothing in it.
    if (!shown_.kept.empty()) {
        layout->addWidget(new SectionTitle(QCoreApplication::translate("Tolvane", "Đang giữ"),
                                           QCoreApplication::translate("Tolvane", "Không gợi ý đóng, không chọn sẵn")));
        layout->addWidget(keptCard(shown_.kept, apart));
    }
}

QString FreeRAMPage::suggestedEmptyText(const QString& minutes) const {
    const double idle = monitor_.thresholds().idleMinutes * 60;
    // The Monitor has not watched for long enough to have seen a whole idle period. With a
    // threshold of 30 minutes, 1800 s, and 600 s of watching, the text says that it is still
    // observing rather than that nothing qualifies.
    if (idle > monitor_.readingTime() - monitor_.monitoringStart())
        return QCoreApplication::translate("Tolvane",
                                           "Đang theo dõi. Chỉ gợi ý mục ít hoạt động đủ %1 phút và giữ từ 200 MB.")
            .arg(minutes);
    // Mentions the list below only when that list has rows.
    return shown_.other.empty()
               ? QCoreApplication::translate("Tolvane", "Chưa có mục phù hợp tiêu chí gợi ý.")
               : QCoreApplication::translate("Tolvane",
                                             "Chưa có mục phù hợp tiêu chí gợi ý. Bạn vẫn có thể xem danh sách dưới.");
}

// Built anew for each change of the selection. With nothing ticked it shows what could be closed,
// in a muted colour; otherwise the sum of what is ticked.
QWidget* FreeRAMPage::header(const FreeRAMModel::Lists& lists) {
    const bool none = selection_.ids.empty();
    const auto& candidates = monitor_.candidates();
    auto* card = new RoundPanel({"cardBackground"}, {"primaryText", 0.07}, 16, top_);
    card->setObjectName("freeRAMHeader");
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(22, 22, 22, 22);
    v->setSpacing(16);
    auto* row = new QHBoxLayout;
    row->setSpacing(24);
    row->addWidget(new WandCircle(AccentChoices::tones(AccentChoices::current(monitor_.settings())), card));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    // The texts wrap so that the button beside them keeps its width in a narrow window.
    auto* caption = new TintedLabel(none ? QCoreApplication::translate("Tolvane", "RAM các mục có thể đóng")
                                         : QCoreApplication::translate("Tolvane", "RAM các mục đã chọn (ước tính)"),
                                    Theme::TextStyle::callout, "secondaryText", card);
    caption->setWordWrap(true);
    texts->addWidget(caption);
    // The first figure comes from the live rows passed in, the second from all of the Monitor's
    // candidates, so a ticked one counts whichever list it is in.
    const uint64_t amount =
        none ? FreeRAMModel::listedTotal(lists) : FreeRAMModel::selectedTotal(candidates, selection_.ids);
    QFont big = Theme::font(Theme::TextStyle::body);
    // Scales from the body font instead of fixing a size: a body of 13 points gives 40, one of 10
    // gives about 30.8.
    big.setPointSizeF(big.pointSizeF() * 40.0 / 13.0);
    big.setBold(true);
    auto* amountLabel =
        new TintedLabel(q(Format::bytes(amount)), Theme::TextStyle::body, none ? "secondaryText" : "primaryText", card);
    amountLabel->setObjectName("freeRAMAmount");
    amountLabel->setFont(big);
    texts->addWidget(amountLabel);
    // Points to the lists below only when they offer something to tick.
    const QString countText = !none
                                  ? QCoreApplication::translate("Tolvane", "Đã chọn %1 mục").arg(selection_.ids.size())
                              : !read(monitor_) ? QCoreApplication::translate("Tolvane", "Đang đọc…")
                              : FreeRAMModel::anythingToClose(lists)
                                  ? QCoreApplication::translate("Tolvane", "Chọn app muốn thoát ở danh sách dưới.")
                                  : QCoreApplication::translate("Tolvane", "Không có mục nào cần đóng lúc này.");
    auto* count = new TintedLabel(countText, Theme::TextStyle::callout, "secondaryText", card);
    count->setObjectName("freeRAMCount");
    count->setWordWrap(true);
    texts->addWidget(count);
    row->addLayout(texts, 1);
    auto* side = new QVBoxLayout;
    side->setSpacing(8);
    auto* free = new QPushButton(Symbol::icon("bolt.fill", Theme::colour("primaryText"), 14),
                                 QCoreApplication::translate("Tolvane", "Giải phóng"), card);
    free->setObjectName("freeRAMFree");
    free->setDefault(true);
    free->setMinimumHeight(34);
    free->setToolTip(
        QCoreApplication::translate("Tolvane", "Giải phóng (Ctrl+Backspace). Sẽ hỏi lại trước khi thoát."));
    free->setEnabled(!none);
    connect(free, &QPushButton::clicked, this, &FreeRAMPage::confirm);
    side->addWidget(free, 0, Qt::AlignRight);
    // Left out until a system reading exists.
    if (const auto& system = monitor_.system()) {
        auto* line = new TintedLabel(
            QCoreApplication::translate("Tolvane", "Swap %1 · RAM %2")
                .arg(q(Format::bytes(system->swap.used)), q(Format::percent(system->memory.usedRatio()))),
            Theme::TextStyle::callout, "secondaryText", card);
        line->setObjectName("freeRAMSwapLine");
        side->addWidget(line, 0, Qt::AlignRight);
    }
    row->addLayout(side);
    v->addLayout(row);
    // The bar asks the user to pick an app: not when there is nothing to pick.
    const auto& system = monitor_.system();
    // Shown with nothing ticked too, as long as there is something to pick; the selected amount is
    // then 0.
    if (system && (!none || FreeRAMModel::anythingToClose(lists)))
        v->addWidget(new BeforeAfterBar(system->memory.total, system->memory.used(),
                                        FreeRAMModel::selectedTotal(candidates, selection_.ids), card));
    return card;
}

// Sums the sessions' memory and offers only the way to the agents page, with no control to end
// them. The caller adds it when there is at least one session.
QWidget* FreeRAMPage::sessionsStrip() {
    const auto& sessions = monitor_.processes().sessions;
    uint64_t total = 0;
    for (const auto& s : sessions) total += s.footprint;
    auto* strip = new RoundPanel({"primaryText", 0.04}, 8, top_);
    strip->setObjectName("sessionsStrip");
    auto* h = new QHBoxLayout(strip);
    h->setContentsMargins(10, 10, 10, 10);
    h->setSpacing(10);
    h->addWidget(new GroupIcon(WorkCategory::claude, 22, strip));
    auto* v = new QVBoxLayout;
    v->setSpacing(1);
    auto* title =
        new QLabel(QCoreApplication::translate("Tolvane", "%n phiên Claude Code · %1", nullptr, int(sessions.size()))
                       .arg(q(Format::bytes(total))),
                   strip);
    title->setWordWrap(true);
    v->addWidget(title);
    auto* note = new TintedLabel(
        QCoreApplication::translate("Tolvane",
                                    "Tolvane không tự tắt phiên. Kết thúc phiên tại Terminal hoặc app nơi bạn mở nó."),
        Theme::TextStyle::callout, "secondaryText", strip);
    note->setWordWrap(true);
    v->addWidget(note);
    h->addLayout(v, 1);
    auto* see = new QPushButton(QCoreApplication::translate("Tolvane", "Xem các phiên"), strip);
    connect(see, &QPushButton::clicked, this, [this] { monitor_.setPage(Page::agents); });
    h->addWidget(see);
    return strip;
}

// Serves the suggested and the other list alike; each row reports its tick through `toggled` and
// the page holds the selection.
QWidget* FreeRAMPage::table(const std::vector<FreeRAMModel::Row>& rows,
                            const std::map<std::string, FreeRAMModel::Distinction>& apart) {
    auto* card = new Card(4, lists_);
    // The card is exactly as tall as its rows at its width. Aligned to the
    // top, it would measure them at their preferred width instead, where the
    // notes wrap to fewer lines, and cut them.
    card->layout()->setAlignment(Qt::Alignment());
    // Taken over all candidates, not just these rows, so that bars in the two tables can be
    // compared with each other.
    const uint64_t largest = FreeRAMModel::largest(monitor_.candidates());
    const TimePoint at = monitor_.readingTime();
    for (size_t i = 0; i < rows.size(); ++i) {
        // The divider goes before every row but the first, so the card neither starts nor ends
        // with one.
        if (i > 0) card->layout()->addWidget(new Divider(74, card));
        const auto& c = rows[i].candidate;
        // In these two lists a leaving row is one that has been kept, so `leaving` fills the row's
        // `kept` mark.
        CandidateRow::Shown shown{rows[i].gone, rows[i].leaving, {}};
        if (const auto found = apart.find(c.id); found != apart.end()) shown.apart = found->second;
        auto* row = new CandidateRow(monitor_, c, largest, selection_.ids.count(c.id) > 0, at, card, shown);
        // Holds only while the order does: a row may grow but not shrink, which keeps those below
        // it from moving up under the pointer.
        if (const auto height = heights_.find(c.id); height != heights_.end()) row->setMinimumHeight(height->second);
        // A copy for the handler, since `c` refers into `shown_`, which the next rebuild replaces.
        const std::string id = c.id;
        connect(row, &CandidateRow::toggled, this, [this, id](bool on) { toggle(id, on); });
        card->layout()->addWidget(row);
    }
    return card;
}

// Has no case for ended rows, because FreeRAMModel::shown drops those from the kept list even
// while the order is held.
QWidget* FreeRAMPage::keptCard(const std::vector<FreeRAMModel::Row>& rows,
                               const std::map<std::string, FreeRAMModel::Distinction>& apart) {
    auto* card = new Card(4, lists_);
    card->setObjectName("keptCard");
    const QColor light = AccentChoices::tones(AccentChoices::current(monitor_.settings())).second;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) card->layout()->addWidget(new Divider(50, card));
        const auto& c = rows[i].candidate;
        auto* row = new QWidget(card);
        row->setObjectName("keptRow");
        row->setProperty("candidateId", q(c.id));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(12, 8, 12, 8);
        h->setSpacing(12);
        auto* pin = new QLabel(row);
        pin->setPixmap(Symbol::pixmap("pin.fill", light, 14, devicePixelRatioF()));
        pin->setFixedWidth(18);
        h->addWidget(pin);
        h->addWidget(new CandidateIcon(c, 26, row));
        auto* name = new ElidedLabel(q(c.name), Theme::TextStyle::body, "primaryText", row);
        name->setObjectName("keptName");
        h->addWidget(name, 1);
        if (const auto found = apart.find(c.id); found != apart.end()) {
            auto* label =
                new TintedLabel(CandidateRow::apart(found->second), Theme::TextStyle::callout, "secondaryText", row);
            label->setObjectName("keptApart");
            h->addWidget(label);
        }
        h->addWidget(new TintedLabel(q(Format::bytes(c.footprint)), Theme::TextStyle::body, "secondaryText", row));
        if (rows[i].leaving) {
            // Unkept while the rows keep their places: greyed, and a second
            // click where "Bỏ giữ" was unkeeps nothing else.
            auto* fade = new QGraphicsOpacityEffect(row);
            fade->setOpacity(0.65);
            row->setGraphicsEffect(fade);
            auto* unkept = new TintedLabel(QCoreApplication::translate("Tolvane", "Đã bỏ giữ"),
                                           Theme::TextStyle::callout, "secondaryText", row);
            unkept->setObjectName("keptUnkept");
            h->addWidget(unkept);
        } else {
            auto* unkeep = new QPushButton(QCoreApplication::translate("Tolvane", "Bỏ giữ"), row);
            unkeep->setObjectName("keptUnkeep");
            const std::string id = c.id;
            // Changes the Monitor only; the row itself follows when the kept ids are reported as
            // changed, and is marked as unkept if the order is still held.
            connect(unkeep, &QPushButton::clicked, this, [this, id] { monitor_.keep(id, false); });
            h->addWidget(unkeep);
        }
        card->layout()->addWidget(row);
    }
    return card;
}

// Built with the enabled state of both buttons fixed by the selection of now, so every change of
// the selection has to replace it, as refreshSelection and rebuild do.
QWidget* FreeRAMPage::bottomBar() {
    const bool none = selection_.ids.empty();
    auto* bar = new QWidget(foot_);
    bar->setObjectName("freeRAMBottom");
    // The note above, the buttons under it on the right: both buttons keep
    // their text at the narrowest window.
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* h = new QHBoxLayout;
    auto* note = new TintedLabel(
        QCoreApplication::translate("Tolvane",
                                    "App có giao diện nhận yêu cầu đóng cửa sổ; tiến trình nền nhận tín hiệu dừng. Hãy "
                                    "lưu việc trước khi xác nhận. Kết quả được ghi vào Nhật ký."),
        Theme::TextStyle::callout, "secondaryText", bar);
    note->setWordWrap(true);
    column->addWidget(note);
    column->addLayout(h);
    h->addStretch(1);
    auto* clear = new QPushButton(QCoreApplication::translate("Tolvane", "Bỏ chọn"), bar);
    clear->setObjectName("freeRAMClear");
    clear->setEnabled(!none);
    // Clears the ids but leaves `preselected` set, so showing the page again does not tick the
    // suggestions anew. The rebuild is put off because it destroys the button whose click is being
    // handled.
    connect(clear, &QPushButton::clicked, this, [this] {
        selection_.ids.clear();
        scheduleRebuild();
    });
    h->addWidget(clear);
    auto* quit = new QPushButton(QCoreApplication::translate("Tolvane", "Thoát mục đã chọn…"), bar);
    quit->setObjectName("freeRAMQuit");
    quit->setEnabled(!none);
    connect(quit, &QPushButton::clicked, this, &FreeRAMPage::confirm);
    h->addWidget(quit);
    return bar;
}

} // namespace tolvane
