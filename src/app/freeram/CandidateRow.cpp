// The candidate row's layout, status column, memory bar and pointer handling.
#include "freeram/CandidateRow.hpp"
#include "services/NameApart.hpp"
#include "services/QtText.hpp"

#include "base/Format.hpp"
#include "widgets/AccentChoice.hpp"
#include "widgets/CandidateIcon.hpp"
#include "widgets/CategoryColours.hpp"
#include "widgets/FillBar.hpp"
#include "widgets/Panels.hpp"
#include "widgets/Spinner.hpp"
#include "widgets/StatusPill.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/TableColumns.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TickBox.hpp"
#include "widgets/TintedLabel.hpp"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvane {

namespace {

// The 70 × 4 bar: a faint track and the category-coloured fill at the trailing edge.
class FootprintBar : public QWidget {
  public:
    FootprintBar(uint64_t footprint, uint64_t largest, QColor colour, QWidget* parent)
        : QWidget(parent), footprint_(footprint), largest_(largest), colour_(colour) {
        setObjectName("candidateBar");
        setFixedSize(70, 4);
    }
    // Worked out from the figures at each paint; the 3 pixel floor in fillWidth() means even a
    // footprint of 0 leaves a mark.
    double fill() const { return CandidateRow::fillWidth(width(), footprint_, largest_); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor track = Theme::colour("primaryText");
        track.setAlphaF(0.07);
        FillBar::paint(p, QRectF(rect()), fill(), track, colour_, FillBar::From::trailing);
    }

  private:
    uint64_t footprint_;
    uint64_t largest_;
    QColor colour_;
};

QFont mediumBody() {
    QFont medium = Theme::font(Theme::TextStyle::body);
    medium.setWeight(QFont::Medium);
    return medium;
}

QColor statusColour(DerivedReadings::StatusColour c) {
    switch (c) {
    case DerivedReadings::StatusColour::green: return Theme::colour("green");
    case DerivedReadings::StatusColour::orange: return Theme::colour("orange");
    case DerivedReadings::StatusColour::secondary: return Theme::colour("secondaryText");
    }
    // Reached only by a value outside the enumerators; it then looks like the secondary status.
    return Theme::colour("secondaryText");
}

} // namespace

// The order sets the priority: an action under way or finished hides everything else, being
// frontmost comes next, and activity last. A frontmost app that is quitting therefore shows as
// quitting, not as in use.
CandidateRow::Status CandidateRow::status(std::optional<ActionState> action, bool frontmost,
                                          DerivedReadings::StatusColour colour) {
    if (action) {
        switch (*action) {
        case ActionState::quitting: return Status::quitting;
        case ActionState::quit: return Status::quit;
        case ActionState::notQuit: return Status::forceQuit;
        }
    }
    if (frontmost) return Status::inUse;
    // The secondary colour stands for nothing worth a pill, so such a row gets no status line at
    // all.
    return colour == DerivedReadings::StatusColour::secondary ? Status::none : Status::activity;
}

// At width 70, a footprint of 300 against a largest of 1200 gives 17.5, while 10 gives 0.58 and is
// raised to 3. A largest of 0 is taken as 1 to avoid dividing by zero. There is no upper cap, so
// the result stays within the width only while footprint is at most largest.
double CandidateRow::fillWidth(double width, uint64_t footprint, uint64_t largest) {
    return std::max(width * double(footprint) / double(std::max<uint64_t>(largest, 1)), 3.0);
}

// Builds the whole row once, from left to right: lock or tick box, icon, texts, keep button or
// kept mark, memory. A selection passed in for a row that cannot be ticked is dropped here,
// without a toggled signal.
CandidateRow::CandidateRow(Monitor& monitor, const QuitCandidate& candidate, uint64_t largest, bool selected,
                           TimePoint now, QWidget* parent, Shown shown)
    : QWidget(parent), monitor_(monitor), candidate_(candidate), shown_(std::move(shown)),
      selected_(selected && tickable()) {
    setObjectName("candidateRow");
    setProperty("candidateId", q(candidate.id));
    setProperty("gone", shown_.gone);
    setAttribute(Qt::WA_Hover);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 9, 12, 9);
    h->setSpacing(12);
    // The lock depends on the blocked reason alone. A row without a reason that still cannot be
    // ticked keeps its box, disabled by tickBox().
    h->addWidget(candidate.blockedReason ? lock() : tickBox());
    h->addWidget(new CandidateIcon(candidate, 34, this));

    // The name, the note and what is happening to the candidate share one
    // column: the row's width demand never depends on the status shown, and
    // its height follows the note's lines at any width.
    auto* texts = nameAndNote();
    h->addLayout(texts, 1);
    // The button is made for tickable rows only, which is why setHovering() tests keep_ before
    // using it.
    if (tickable()) h->addWidget(keepButton());
    else if (shown_.kept) {
        // A label, not a button: a second click of a double click on "Giữ"
        // lands here and does nothing.
        QWidget* mark = keptMark(this);
        mark->setObjectName("candidateKept");
        h->addWidget(mark);
    }
    // A null line means there is nothing to say, and then the spacing is left out too, so the row
    // grows no taller.
    if (auto* line = statusLine(now)) {
        texts->addSpacing(2);
        texts->addLayout(line);
    }
    h->addWidget(memoryColumn(largest));

    if (!tickable()) {
        // An effect set on the row also covers its child widgets, so icon, texts and bar fade
        // together. The row takes ownership of it.
        auto* fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(shown_.gone ? 0.45 : 0.65);
        setGraphicsEffect(fade);
    }
}

QString CandidateRow::apart(const FreeRAMModel::Distinction& d) { return NameApart::shown(d.pid, d.processes); }

// Reads the blocked reason without a test, so it may be called only when there is one, as the
// constructor does.
QWidget* CandidateRow::lock() {
    auto* lock = new QLabel(this);
    lock->setObjectName("candidateLock");
    lock->setPixmap(Symbol::pixmap("lock.fill", Theme::colour("tertiaryText"), 14, devicePixelRatioF()));
    lock->setToolTip(q(*candidate_.blockedReason));
    lock->setAccessibleName(QCoreApplication::translate("Tolvane", "Không thể thoát"));
    // As wide as the tick box, so icons and names line up between locked rows and the others.
    lock->setFixedWidth(18);
    return lock;
}

QWidget* CandidateRow::tickBox() {
    check_ = new TickBox(this);
    check_->setObjectName("candidateCheck");
    // Set before the connection below, so the starting state is not reported as a change.
    check_->setChecked(selected_);
    check_->setEnabled(tickable());
    check_->setFixedWidth(18);
    // Listens to clicked, which Qt sends for the user's clicks and not for setChecked(). When
    // setSelected() updates the box, this handler stays silent and toggled goes out once, not
    // twice.
    connect(check_, &QCheckBox::clicked, this, [this](bool on) {
        selected_ = on;
        update();
        Q_EMIT toggled(on);
    });
    return check_;
}

// The labels belong to the row from the start, but the returned layout has no owner until the
// caller adds it to another one.
QVBoxLayout* CandidateRow::nameAndNote() {
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new ElidedLabel(q(candidate_.name), Theme::TextStyle::body, "primaryText", this);
    name->setObjectName("candidateName");
    name->setFont(mediumBody());
    if (shown_.apart) {
        // Beside the name, not in it: a long name is cut at its end, and this is what tells the rows apart.
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(name);
        auto* apartLabel = new TintedLabel(apart(*shown_.apart), Theme::TextStyle::callout, "secondaryText", this);
        apartLabel->setObjectName("candidateApart");
        line->addWidget(apartLabel);
        line->addStretch(1);
        texts->addLayout(line);
    } else {
        texts->addWidget(name);
    }
    // A blocked candidate shows its reason in place of its note, in orange, so the note itself is
    // not seen on such a row.
    auto* note = candidate_.blockedReason
                     ? new TintedLabel(q(*candidate_.blockedReason), Theme::TextStyle::callout, "orange", this)
                     : new TintedLabel(q(candidate_.note), Theme::TextStyle::callout, "secondaryText", this);
    note->setObjectName("candidateNote");
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    texts->addWidget(note);
    return texts;
}

QPushButton* CandidateRow::keepButton() {
    keep_ = new QPushButton(Symbol::icon("pin", Theme::colour("primaryText"), 12),
                            QCoreApplication::translate("Tolvane", "Giữ"), this);
    keep_->setObjectName("candidateKeep");
    keep_->setToolTip(
        QCoreApplication::translate("Tolvane", "Giữ mục này: không gợi ý đóng, không chọn sẵn. Bỏ giữ ở cuối trang."));
    // Its place is kept while hidden, so the pointer crossing rows moves nothing.
    QSizePolicy policy = keep_->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    keep_->setSizePolicy(policy);
    keep_->setVisible(false);
    // Nothing in the row changes here: the kept mark is made in the constructor from shown_.kept,
    // so it takes a newly built row to show it.
    connect(keep_, &QPushButton::clicked, this, [this] { monitor_.keep(candidate_.id, true); });
    return keep_;
}

// Uses nothing of a row but the parent passed in, which must not be null because the pin is drawn
// at its pixel ratio. The object name is left to the caller.
QWidget* CandidateRow::keptMark(QWidget* parent) {
    auto* mark = new QWidget(parent);
    auto* h = new QHBoxLayout(mark);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    auto* pin = new QLabel(mark);
    pin->setPixmap(Symbol::pixmap("pin.fill", Theme::colour("secondaryText"), 12, parent->devicePixelRatioF()));
    h->addWidget(pin);
    h->addWidget(new TintedLabel(QCoreApplication::translate("Tolvane", "Đã giữ"), Theme::TextStyle::callout,
                                 "secondaryText", mark));
    return mark;
}

// Takes the candidate's action state by its id, with no entry meaning no action, and lets status()
// weigh it against frontmost and activity. It runs once, while the row is built, so a later change
// does not reach the line by itself.
QHBoxLayout* CandidateRow::statusLine(TimePoint now) {
    const auto states = monitor_.actionStates();
    const auto found = states.find(candidate_.id);
    const auto activity = monitor_.status(candidate_.cpu, candidate_.lastActive, now);
    const Status shown = status(found == states.end() ? std::nullopt : std::optional<ActionState>(found->second),
                                candidate_.isFrontmost, activity.colour);
    // Published as a number, so the status can be read from outside the row without looking for
    // the label, pill or button that shows it.
    setProperty("status", int(shown));
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    switch (shown) {
    case Status::quitting: {
        line->addWidget(new Spinner(12, this));
        auto* label = new TintedLabel(QCoreApplication::translate("Tolvane", "Đang thoát"), Theme::TextStyle::callout,
                                      "secondaryText", this);
        label->setObjectName("candidateStatus");
        line->addWidget(label);
        break;
    }
    case Status::quit:
        line->addWidget(
            new StatusPill(QCoreApplication::translate("Tolvane", "Đã thoát"), Theme::colour("green"), this));
        break;
    case Status::forceQuit: {
        auto* force = new QPushButton(QCoreApplication::translate("Tolvane", "Buộc thoát…"), this);
        force->setObjectName("candidateForceQuit");
        // The click ends nothing by itself; it hands the candidate to the monitor as the pending
        // force quit.
        connect(force, &QPushButton::clicked, this, [this] { monitor_.setPendingForceQuit(candidate_); });
        line->addWidget(force);
        break;
    }
    case Status::inUse:
        line->addWidget(
            new StatusPill(QCoreApplication::translate("Tolvane", "Đang dùng"), Theme::colour("blue"), this));
        break;
    case Status::activity: line->addWidget(new StatusPill(activity.text, statusColour(activity.colour), this)); break;
    case Status::none: break;
    }
    // Only Status::none gets here with an empty line. The test has to come before the stretch is
    // added, since a stretch counts as an item and the line would no longer be empty.
    if (line->isEmpty()) {
        delete line;
        return nullptr;
    }
    line->addStretch(1);
    return line;
}

// The fixed 80 leaves room for the 70 wide bar and keeps the column the same in every row,
// whatever the length of the figure; both are aligned right, so their ends meet.
QWidget* CandidateRow::memoryColumn(uint64_t largest) {
    auto* memory = new QWidget(this);
    memory->setFixedWidth(80);
    auto* v = new QVBoxLayout(memory);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto* size = new QLabel(q(Format::bytes(candidate_.footprint)), memory);
    size->setObjectName("candidateSize");
    size->setFont(mediumBody());
    v->addWidget(size, 0, Qt::AlignRight);
    v->addWidget(new FootprintBar(candidate_.footprint, largest, CategoryColours::colour(candidate_.group), memory), 0,
                 Qt::AlignRight);
    return memory;
}

// Does nothing when the row cannot be ticked or already has that state, so toggled goes out only
// for a real change. Clicks on the row come through here; clicks on the box go through its own
// handler.
void CandidateRow::setSelected(bool on) {
    if (!tickable() || on == selected_) return;
    selected_ = on;
    if (check_) check_->setChecked(on);
    update();
    Q_EMIT toggled(on);
}

// Selection wins over hovering: a selected row keeps its accent tint under the pointer, and a row
// that is neither paints no background.
void CandidateRow::paintEvent(QPaintEvent*) {
    QColor fill;
    if (selected_) {
        fill = AccentChoices::colour(AccentChoices::current(monitor_.settings()));
        fill.setAlphaF(0.08);
    } else if (hovering_) {
        fill = Theme::colour("primaryText");
        fill.setAlphaF(0.04);
    } else return;
    QPainter p(this);
    RoundPanel::paint(p, QRectF(rect()), fill, {}, 8);
}

// Only the left button toggles, but a press of any button is accepted, so it does not go on to the
// parent widget. On a row that cannot be ticked setSelected() returns early.
void CandidateRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) setSelected(!selected_);
    event->accept();
}

void CandidateRow::enterEvent(QEnterEvent*) { setHovering(true); }
void CandidateRow::leaveEvent(QEvent*) { setHovering(false); }

// The tint is withheld from rows that are gone or kept, while the button follows the pointer
// alone. Moving onto a child widget sends the row no leave event in Qt, so the button stays
// visible while the pointer goes to it.
void CandidateRow::setHovering(bool on) {
    hovering_ = on && !shown_.gone && !shown_.kept;
    if (keep_) keep_->setVisible(on);
    update();
}

// Offers the same step as the keep button, and like it only on rows that can be ticked. The menu
// lives on the stack because exec() returns only once it has closed.
void CandidateRow::contextMenuEvent(QContextMenuEvent* event) {
    if (!tickable()) return;
    QMenu menu(this);
    menu.setObjectName("candidateMenu");
    menu.addAction(QCoreApplication::translate("Tolvane", "Giữ mục này (không gợi ý đóng)"), this,
                   [this] { monitor_.keep(candidate_.id, true); });
    menu.exec(event->globalPos());
}

} // namespace tolvane
