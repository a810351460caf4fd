// The overview's sections and their colour and text rules.
#include "health/OverviewPage.hpp"
#include "monitor/Advice.hpp"
#include "services/QtText.hpp"

#include "base/Format.hpp"
#include "processes/AITool.hpp"
#include "health/AdviceCard.hpp"
#include "widgets/CandidateIcon.hpp"
#include "widgets/Card.hpp"
#include "widgets/CategoryColours.hpp"
#include "widgets/HealthRing.hpp"
#include "widgets/MetricCard.hpp"
#include "widgets/SectionTitle.hpp"
#include "widgets/Spinner.hpp"
#include "widgets/StatusPill.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/TableColumns.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TintedLabel.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace tolvane {

namespace {

// A flat button with a symbol and a text in one colour.
QToolButton* linkButton(const QString& text, std::string_view symbol, const QColor& colour, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    if (!symbol.empty()) b->setIcon(Symbol::icon(symbol, colour, 14));
    b->setToolButtonStyle(symbol.empty() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    QFont f = Theme::font(Theme::TextStyle::callout);
    b->setFont(f);
    b->setStyleSheet(QString("QToolButton { color: %1; border: none; padding: 0; }").arg(colour.name(QColor::HexArgb)));
    return b;
}

// The session-room card: the whole rectangle is one click target.
class ClickCard : public Card {
  public:
    // The card handles clicks itself, so what is put on it must let mouse events through;
    // sessionRoomCard() sees to that once the contents are in place.
    ClickCard(std::function<void()> action, QWidget* parent) : Card(14, parent), action_(std::move(action)) {
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Pressing on the card and letting go outside it does nothing. action_ is called
        // unchecked, so it must not be empty.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) action_();
    }

  private:
    std::function<void()> action_;
};

// The 5-point bar of a top user, to the scale of the largest.
class UserBar : public QWidget {
  public:
    // `share` is meant to lie between 0 and 1, as topRAMUsers() gets it by dividing by the largest
    // footprint; the caller has to see to that.
    UserBar(double share, QColor colour, QWidget* parent) : QWidget(parent), share_(share), colour_(colour) {
        setFixedHeight(5);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // At least 4 points, so that a tiny share still shows: in a bar 400 wide a share of 0.25
        // fills 100, while 0.005 would fill 2 and gets 4.
        const double w = std::max(4.0, width() * share_);
        // The gradient ends at the filled width, not the widget's, so a short bar also runs
        // through the whole change of colour.
        QLinearGradient g(0, 0, w, 0);
        g.setColorAt(0, colour_.lighter(120));
        g.setColorAt(1, colour_);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(0, 0, w, height()), 2.5, 2.5);
    }

  private:
    double share_;
    QColor colour_;
};

QColor statusColour(DerivedReadings::StatusColour c) {
    switch (c) {
    case DerivedReadings::StatusColour::green: return Theme::colour("green");
    case DerivedReadings::StatusColour::orange: return Theme::colour("orange");
    default: return Theme::colour("secondaryText");
    }
}

} // namespace

// No state gives a dash, Short is red, Tight is orange, and Room shows its count, orange for 1 and
// green for others such as 3. The colour comes back as a name, which sessionRoomCard() looks up in
// the theme while building.
OverviewPage::Room OverviewPage::room(const std::optional<SessionHeadroom::State>& state) {
    if (!state) return {"-", "secondaryText"};
    if (std::holds_alternative<SessionHeadroom::State::Short>(state->value))
        return {QCoreApplication::translate("Tolvane", "Không"), "red"};
    if (std::holds_alternative<SessionHeadroom::State::Tight>(state->value))
        return {QCoreApplication::translate("Tolvane", "Sát"), "orange"};
    // std::get throws if the variant holds something else, so a new kind of state needs its own
    // case above this line.
    const int64_t n = std::get<SessionHeadroom::State::Room>(state->value).count;
    return {AdviceRules::roomFigure(n), n == 1 ? "orange" : "green"};
}

QString OverviewPage::ramValue(const Memory& memory) {
    // A total of 0 gives 0 instead of a division by zero, and the cap keeps a `used` above the
    // total from passing the full ratio: 12 of 16 gives 0.75, 17 of 16 gives 1.
    const double ratio = memory.total == 0 ? 0 : std::min(double(memory.used()) / double(memory.total), 1.0);
    return q(Format::percent(ratio));
}

QString OverviewPage::ramSubtitle(const Memory& memory) {
    return q(Format::bytes(memory.used(), 1)) + " / " + q(Format::bytes(memory.total, 0));
}

// `fallback` comes back both when the metric has no entry and when its level is neither critical
// nor warning. The RAM card passes blue, the swap card teal, and the CPU and disk links the
// secondary text colour.
std::string OverviewPage::levelColour(const std::map<Metric, Level>& levels, Metric metric, std::string fallback) {
    const auto found = levels.find(metric);
    if (found == levels.end()) return fallback;
    if (found->second == Level::critical) return "red";
    if (found->second == Level::warning) return "orange";
    return fallback;
}

OverviewPage::OverviewPage(Monitor& monitor, QWidget* parent) : PageContainer(parent), monitor_(monitor) {
    setObjectName("overviewPage");
    content_ = new QWidget;
    content_->setObjectName("overviewContent");
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    addSection(content_);
    // Whichever of these changes, the whole page is rebuilt; single sections are not updated. The
    // braced list needs signals of one signature.
    for (auto signal :
         {&Monitor::systemChanged, &Monitor::processesChanged, &Monitor::historyChanged, &Monitor::levelsChanged,
          &Monitor::candidatesChanged, &Monitor::thresholdsChanged, &Monitor::suggestionsChanged})
        connect(&monitor_, signal, this, &OverviewPage::scheduleRebuild);
    rebuild();
}

void OverviewPage::changeEvent(QEvent* event) {
    PageContainer::changeEvent(event);
    // Icons, style sheets and card colours are fixed while building, so a change of palette is
    // answered with a rebuild.
    if (event->type() == QEvent::PaletteChange) scheduleRebuild();
}

void OverviewPage::scheduleRebuild() { rebuildLater_.request(); }

void OverviewPage::rebuild() {
    // The unchecked cast relies on the constructor giving content_ a QVBoxLayout. Clearing comes
    // before the choice below, so the spinner and the sections do not end up together.
    auto* layout = static_cast<QVBoxLayout*>(content_->layout());
    Layouts::clear(layout);
    const auto& system = monitor_.system();
    // A system snapshot is enough to leave the spinner. The budget and the process reading may
    // still be missing then, and the room card, the freshness line and the RAM list have their own
    // texts for that.
    if (!system) {
        // Full width and at least 300 high, so the page does not jump when the sections arrive.
        auto* busy = new Spinner(24, content_);
        busy->setObjectName("overviewLoading");
        busy->setMinimumHeight(300);
        busy->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        busy->setAccessibleName(QCoreApplication::translate("Tolvane", "Đang thu thập số liệu"));
        layout->addWidget(busy);
        busy->show();
        return;
    }
    const SystemSnapshot& s = *system;

    auto* top = new QWidget(content_);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->setSpacing(20);
    auto* ring = new HealthRing(monitor_.score(), 110, QCoreApplication::translate("Tolvane", "Điểm sức khoẻ"), top);
    ring->setObjectName("overviewRing");
    topRow->addWidget(ring);
    auto* advice = new AdviceCard(false, {}, top);
    advice->setAdvice(monitor_.advice());
    connect(advice, &AdviceCard::acted, &monitor_, &Monitor::perform);
    topRow->addWidget(advice, 1);
    layout->addWidget(top);

    auto* grid = new QWidget(content_);
    auto* g = new QGridLayout(grid);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(12);
    g->setVerticalSpacing(12);
    // The ratio is scaled to percent, 0.62 to 62, to go with the 100.0 handed to the RAM card.
    // Swap stays in GB, the unit of the swapYellowGB passed along with it.
    std::vector<double> ram, swap;
    for (const auto& point : monitor_.history()) {
        ram.push_back(point.ramRatio * 100);
        swap.push_back(point.swapGB);
    }
    // The colour follows the pressure level and not the percentage shown, so a high figure may
    // still be blue.
    auto* ramCard = new MetricCard("RAM", "memorychip", ramValue(s.memory), ramSubtitle(s.memory),
                                   Theme::colour(levelColour(monitor_.levels(), Metric::pressure, "blue")), ram,
                                   std::nullopt, 100.0, grid);
    ramCard->setObjectName("overviewRAM");
    auto* swapCard = new MetricCard("Swap", "arrow.left.arrow.right", q(Format::bytes(s.swap.used, 1)),
                                    QCoreApplication::translate("Tolvane", "Ngưỡng vàng %1 GB")
                                        .arg(q(Format::number(monitor_.thresholds().swapYellowGB, 0))),
                                    Theme::colour(levelColour(monitor_.levels(), Metric::swap, "teal")), swap,
                                    monitor_.thresholds().swapYellowGB, std::nullopt, grid);
    swapCard->setObjectName("overviewSwap");
    swapCard->setToolTip(QCoreApplication::translate(
        "Tolvane", "Swap là bộ nhớ được chuyển tạm ra ổ đĩa. Dung lượng đang dùng khác với tốc độ đọc ghi swap."));
    g->addWidget(ramCard, 0, 0);
    g->addWidget(swapCard, 0, 1);
    g->addWidget(sessionRoomCard(s), 0, 2);
    for (int c = 0; c < 3; ++c) g->setColumnStretch(c, 1);
    layout->addWidget(grid);
    layout->addWidget(secondaryLine(s));
    layout->addWidget(topRAMUsers());
    Layouts::showAll(layout);
}

QWidget* OverviewPage::sessionRoomCard(const SystemSnapshot&) {
    std::vector<AgentSession> sessions;
    // One flat list of the tools' sessions serves twice: for the estimate of room and for the
    // count of open sessions on the card. The sessions are copied, so the list does not depend on
    // the tools after the loop.
    for (const auto& tool : AIToolBuilder::from(monitor_.processes()))
        sessions.insert(sessions.end(), tool.sessions.begin(), tool.sessions.end());
    // Stays empty without a budget, and room() turns that into a dash; the count of open sessions
    // is shown all the same.
    std::optional<SessionHeadroom::State> state;
    if (const auto budget = monitor_.budget())
        state = SessionHeadroom(*budget, sessions, monitor_.profile().headroomReserve).state();
    const Room r = room(state);
    const QColor colour = Theme::colour(r.colour);
    auto* card = new ClickCard([this] { monitor_.setPage(Page::agents); }, content_);
    card->setObjectName("overviewRoom");
    auto* v = new QVBoxLayout;
    v->setSpacing(6);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    auto* icon = new QLabel(card);
    icon->setPixmap(Symbol::pixmap("sparkles", colour, 14, devicePixelRatioF()));
    head->addWidget(icon);
    head->addWidget(new TintedLabel(QCoreApplication::translate("Tolvane", "Thêm phiên (ước tính)"),
                                    Theme::TextStyle::callout, "secondaryText", card),
                    1);
    v->addLayout(head);
    QFont big = Theme::font(Theme::TextStyle::body);
    // The body size is scaled by 24/13, so 13 becomes 24 and 26 becomes 48, and the figure keeps
    // its proportion to the theme's text. This needs a font sized in points; Qt returns -1 for one
    // sized in pixels.
    big.setPointSizeF(big.pointSizeF() * 24.0 / 13.0);
    big.setWeight(QFont::DemiBold);
    auto* value = new TintedLabel(r.value, Theme::TextStyle::body, colour, card);
    value->setObjectName("overviewRoomValue");
    value->setFont(big);
    v->addWidget(value);
    auto* count =
        new TintedLabel(QCoreApplication::translate("Tolvane", "Đang mở %n phiên agent", nullptr, int(sessions.size())),
                        Theme::TextStyle::callout, "secondaryText", card);
    count->setObjectName("overviewRoomCount");
    v->addWidget(count);
    v->addStretch(1);
    v->addWidget(new TintedLabel(QCoreApplication::translate("Tolvane", "Xem Agent AI ›"), Theme::TextStyle::callout,
                                 "secondaryText", card));
    card->layout()->addLayout(v);
    // The labels take no mouse events, so a click on them reaches the card. This runs last because
    // findChildren() sees just the widgets that exist by then.
    for (auto* child : card->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    return card;
}

QWidget* OverviewPage::secondaryLine(const SystemSnapshot& s) {
    auto* line = new QWidget(content_);
    line->setObjectName("overviewLine");
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(16);
    // translate() fills in %n, the number of cores, and arg() then puts `load.m5` into %1. The
    // figure is a load and not a percentage, and the link's colour goes by the load level.
    auto* cpu = linkButton(QCoreApplication::translate("Tolvane", "CPU %1 trên %n nhân", nullptr, int(s.coreCount))
                               .arg(q(Format::number(s.load.m5, 1))),
                           "cpu", Theme::colour(levelColour(monitor_.levels(), Metric::load, "secondaryText")), line);
    cpu->setObjectName("overviewCPU");
    connect(cpu, &QToolButton::clicked, this, [this] { monitor_.setPage(Page::processes); });
    h->addWidget(cpu);
    auto* disk =
        linkButton(QCoreApplication::translate("Tolvane", "Ổ trống %1").arg(q(Format::bytes(s.disk.free, 0))),
                   "internaldrive", Theme::colour(levelColour(monitor_.levels(), Metric::disk, "secondaryText")), line);
    disk->setObjectName("overviewDisk");
    connect(disk, &QToolButton::clicked, this, [this] { monitor_.setPage(Page::disk); });
    h->addWidget(disk);
    h->addStretch(1);
    const auto age = monitor_.processesAge();
    auto* fresh =
        new TintedLabel(age ? QCoreApplication::translate("Tolvane", "Cập nhật %1 trước").arg(q(Format::duration(*age)))
                            : QCoreApplication::translate("Tolvane", "Đang đọc tiến trình…"),
                        Theme::TextStyle::callout, "secondaryText", line);
    fresh->setObjectName("overviewFreshness");
    h->addWidget(fresh);
    return line;
}

QWidget* OverviewPage::topRAMUsers() {
    const auto& all = monitor_.candidates();
    // At most 6 rows, taken from the front of the candidates without sorting. The list has to come
    // largest first, because its first entry sets the scale of the bars.
    const size_t n = std::min<size_t>(all.size(), 6);
    // front() must not be called on an empty list, hence the test of `n`. The floor of 1.0 keeps
    // the bars' division from being by zero when the largest footprint is 0. With 8 GB at the
    // front, a candidate of 2 GB gets a share of 0.25.
    const double largest = n ? std::max(1.0, double(all.front().footprint)) : 1.0;
    auto* card = new Card(16, content_);
    card->setObjectName("overviewTopUsers");
    card->layout()->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->addWidget(new SectionTitle(QCoreApplication::translate("Tolvane", "Ai đang chiếm RAM")), 1);
    auto* free = linkButton(QCoreApplication::translate("Tolvane", "Dọn RAM ›"), {}, Theme::colour("blue"), card);
    free->setObjectName("overviewFreeRAM");
    connect(free, &QToolButton::clicked, this, [this] { monitor_.setPage(Page::freeRAM); });
    head->addWidget(free);
    card->layout()->addLayout(head);
    const TimePoint at = monitor_.readingTime();
    for (size_t i = 0; i < n; ++i) {
        const auto& c = all[i];
        auto* row = new QWidget(card);
        row->setObjectName("overviewUser");
        row->setProperty("candidateId", q(c.id));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        h->addWidget(new CandidateIcon(c, 28, row));
        auto* v = new QVBoxLayout;
        v->setSpacing(4);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        // Cut, not widening the page: a process candidate is named by its whole command.
        auto* name = new ElidedLabel(q(c.name), Theme::TextStyle::body, "primaryText", row);
        name->setObjectName("overviewUserName");
        line->addWidget(name, 1);
        // The first reason that applies decides the one pill: a blocked reason, then being in
        // front, then the status from CPU and last activity. A blocked app that is also in front
        // therefore shows the first. A secondary status gets no pill, and the pointer stays null.
        QWidget* pill = nullptr;
        if (c.blockedReason)
            pill =
                new StatusPill(QCoreApplication::translate("Tolvane", "Bảo vệ"), Theme::colour("secondaryText"), row);
        else if (c.isFrontmost)
            pill = new StatusPill(QCoreApplication::translate("Tolvane", "Đang dùng"), Theme::colour("blue"), row);
        else {
            const auto status = monitor_.status(c.cpu, c.lastActive, at);
            if (status.colour != DerivedReadings::StatusColour::secondary)
                pill = new StatusPill(status.text, statusColour(status.colour), row);
        }
        if (pill) {
            pill->setObjectName("overviewUserStatus");
            line->addWidget(pill);
        }
        auto* size = new TintedLabel(q(Format::bytes(c.footprint, 1)), Theme::TextStyle::body, "secondaryText", row);
        size->setFixedWidth(70);
        size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(size);
        v->addLayout(line);
        v->addWidget(new UserBar(double(c.footprint) / largest, CategoryColours::colour(c.group), row));
        h->addLayout(v, 1);
        card->layout()->addWidget(row);
    }
    if (n == 0) {
        // Still reading only until the first process reading is in, like the freshness line; after it, an empty
        // list means nothing is worth closing.
        const bool read = monitor_.processesAge().has_value();
        auto* empty =
            new TintedLabel(read ? QCoreApplication::translate("Tolvane", "Không có app nào đáng đóng lúc này.")
                                 : QCoreApplication::translate("Tolvane", "Đang đọc…"),
                            Theme::TextStyle::body, "secondaryText", card);
        empty->setObjectName(read ? "overviewNoUsers" : "overviewReading");
        card->layout()->addWidget(empty);
    }
    return card;
}

} // namespace tolvane
