// The free-RAM page's sections, rebuilt from the Monitor's state at every
// change; the selection is the only state it keeps.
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

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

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
        p.drawPixmap((width() - 36) / 2, (height() - 36) / 2, symbol);
    }

  private:
    std::pair<QColor, QColor> tones_;
};

} // namespace

bool FreeRAMPage::read(const Monitor& monitor) { return monitor.processes().timestamp != distantPast; }

FreeRAMPage::FreeRAMPage(Monitor& monitor, QWidget* parent) : PageContainer(parent), monitor_(monitor) {
    setObjectName("freeRAMPage");
    content_ = new QWidget;
    content_->setObjectName("freeRAMContent");
    new QVBoxLayout(content_);
    content_->layout()->setContentsMargins(0, 0, 0, 0);
    static_cast<QVBoxLayout*>(content_->layout())->setSpacing(16);
    addSection(content_);
    // Quits that ended before the page was made say nothing about what the user ticks on it.
    follow();

    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Backspace), this);
    connect(shortcut, &QShortcut::activated, this, [this] {
        if (!selection_.ids.empty()) confirm();
    });

    // Each of these can take a row out of the selection; the rebuild follows.
    for (auto signal : {&Monitor::candidatesChanged, &Monitor::keptIDsChanged, &Monitor::actionStatesChanged})
        connect(&monitor_, signal, this, &FreeRAMPage::follow);
    connect(&monitor_, &Monitor::freeRAMPreselectChanged, this, [this] {
        if (!isVisible() || !monitor_.freeRAMPreselect()) return;
        const auto request = *monitor_.freeRAMPreselect();
        selection_.apply(request, monitor_.candidates(), monitor_.keptIDs());
        monitor_.setFreeRAMPreselect(std::nullopt);
        scheduleRebuild();
    });
    for (auto signal :
         {&Monitor::systemChanged, &Monitor::levelsChanged, &Monitor::processesChanged, &Monitor::thresholdsChanged})
        connect(&monitor_, signal, this, &FreeRAMPage::scheduleRebuild);
    rebuild();
}

void FreeRAMPage::showEvent(QShowEvent* event) {
    PageContainer::showEvent(event);
    const double idle = monitor_.thresholds().idleMinutes * 60;
    if (selection_.appear(monitor_.freeRAMPreselect(), monitor_.candidates(), monitor_.keptIDs(), idle,
                          monitor_.readingTime()))
        monitor_.setFreeRAMPreselect(std::nullopt);
    rebuild();
}

void FreeRAMPage::changeEvent(QEvent* event) {
    PageContainer::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) scheduleRebuild();
}

void FreeRAMPage::scheduleRebuild() {
    // A row that caused the change may still be on the stack.
    rebuildLater_.request();
}

void FreeRAMPage::follow() {
    FreeRAMModel::Ids ended;
    for (const auto& [id, state] : monitor_.actionStates())
        if (state == ActionState::quit) ended.insert(id);
    selection_.follow(monitor_.candidates(), monitor_.keptIDs(), ended);
    scheduleRebuild();
}

void FreeRAMPage::toggle(const std::string& id, bool on) {
    selection_.toggle(id, on);
    scheduleRebuild();
}

void FreeRAMPage::confirm() {
    monitor_.setPendingConfirmation(FreeRAMModel::confirmList(monitor_.candidates(), selection_.ids));
}

void FreeRAMPage::rebuild() {
    auto* layout = static_cast<QVBoxLayout*>(content_->layout());
    Layouts::clear(layout);
    const auto& candidates = monitor_.candidates();
    const double idle = monitor_.thresholds().idleMinutes * 60;
    const TimePoint at = monitor_.readingTime();
    const auto lists = FreeRAMModel::lists(candidates, monitor_.keptIDs(), selection_.ids, idle, at);
    const QString minutes = q(Format::number(monitor_.thresholds().idleMinutes, 0));

    layout->addWidget(header(lists));
    if (SlowMacPanel::shown(monitor_.levels())) layout->addWidget(new SlowMacPanel(monitor_, content_));
    if (!monitor_.processes().sessions.empty()) layout->addWidget(sessionsStrip());

    auto note = [&](const QString& text, const char* name) {
        auto* label = new TintedLabel(text, Theme::TextStyle::callout, "secondaryText", content_);
        label->setObjectName(name);
        label->setWordWrap(true);
        layout->addWidget(label);
    };
    layout->addWidget(
        new SectionTitle(QCoreApplication::translate("Tolvane", "Gợi ý tắt"),
                         QCoreApplication::translate("Tolvane", "Ít hoạt động trên %1 phút, từ 200 MB").arg(minutes)));
    if (!read(monitor_)) {
        note(QCoreApplication::translate("Tolvane", "Đang đọc…"), "freeRAMReading");
    } else if (lists.suggested.empty()) {
        note(idle > at - monitor_.monitoringStart()
                 ? QCoreApplication::translate("Tolvane",
                                               "Đang theo dõi. Chỉ gợi ý mục ít hoạt động đủ %1 phút và giữ từ 200 MB.")
                       .arg(minutes)
             : lists.other.empty()
                 ? QCoreApplication::translate("Tolvane", "Chưa có mục phù hợp tiêu chí gợi ý.")
                 : QCoreApplication::translate(
                       "Tolvane", "Chưa có mục phù hợp tiêu chí gợi ý. Bạn vẫn có thể xem danh sách dưới."),
             "suggestedEmpty");
    } else {
        auto* t = table(lists.suggested);
        t->setObjectName("suggestedTable");
        layout->addWidget(t);
    }
    layout->addWidget(new SectionTitle(QCoreApplication::translate("Tolvane", "Đang chạy khác")));
    if (!read(monitor_)) {
        // One "reading" line is enough.
    } else if (lists.other.empty()) {
        note(QCoreApplication::translate("Tolvane", "Không có app hay tiến trình nào khác dùng từ 50 MB."),
             "otherEmpty");
    } else {
        auto* other = table(lists.other);
        other->setObjectName("otherTable");
        layout->addWidget(other);
    }
    if (!lists.kept.empty()) {
        layout->addWidget(new SectionTitle(QCoreApplication::translate("Tolvane", "Đang giữ"),
                                           QCoreApplication::translate("Tolvane", "Không gợi ý đóng, không chọn sẵn")));
        layout->addWidget(keptCard(lists.kept));
    }
    layout->addWidget(bottomBar());
    Layouts::showAll(layout);
}

QWidget* FreeRAMPage::header(const FreeRAMModel::Lists& lists) {
    const bool none = selection_.ids.empty();
    const auto& candidates = monitor_.candidates();
    auto* card = new RoundPanel({"cardBackground"}, {"primaryText", 0.07}, 16, content_);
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
    const uint64_t amount =
        none ? FreeRAMModel::listedTotal(lists) : FreeRAMModel::selectedTotal(candidates, selection_.ids);
    QFont big = Theme::font(Theme::TextStyle::body);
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
    if (system && (!none || FreeRAMModel::anythingToClose(lists)))
        v->addWidget(new BeforeAfterBar(system->memory.total, system->memory.used(),
                                        FreeRAMModel::selectedTotal(candidates, selection_.ids), card));
    return card;
}

QWidget* FreeRAMPage::sessionsStrip() {
    const auto& sessions = monitor_.processes().sessions;
    uint64_t total = 0;
    for (const auto& s : sessions) total += s.footprint;
    auto* strip = new RoundPanel({"primaryText", 0.04}, 8, content_);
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

QWidget* FreeRAMPage::table(const std::vector<QuitCandidate>& items) {
    auto* card = new Card(4, content_);
    // The card is exactly as tall as its rows at its width. Aligned to the
    // top, it would measure them at their preferred width instead, where the
    // notes wrap to fewer lines, and cut them.
    card->layout()->setAlignment(Qt::Alignment());
    const uint64_t largest = FreeRAMModel::largest(monitor_.candidates());
    const TimePoint at = monitor_.readingTime();
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) card->layout()->addWidget(new Divider(74, card));
        const auto& c = items[i];
        auto* row = new CandidateRow(monitor_, c, largest, selection_.ids.count(c.id) > 0, at, card);
        const std::string id = c.id;
        connect(row, &CandidateRow::toggled, this, [this, id](bool on) { toggle(id, on); });
        card->layout()->addWidget(row);
    }
    return card;
}

QWidget* FreeRAMPage::keptCard(const std::vector<QuitCandidate>& items) {
    auto* card = new Card(4, content_);
    card->setObjectName("keptCard");
    const QColor light = AccentChoices::tones(AccentChoices::current(monitor_.settings())).second;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) card->layout()->addWidget(new Divider(50, card));
        const auto& c = items[i];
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
        h->addWidget(new TintedLabel(q(Format::bytes(c.footprint)), Theme::TextStyle::body, "secondaryText", row));
        auto* unkeep = new QPushButton(QCoreApplication::translate("Tolvane", "Bỏ giữ"), row);
        unkeep->setObjectName("keptUnkeep");
        const std::string id = c.id;
        connect(unkeep, &QPushButton::clicked, this, [this, id] { monitor_.keep(id, false); });
        h->addWidget(unkeep);
        card->layout()->addWidget(row);
    }
    return card;
}

QWidget* FreeRAMPage::bottomBar() {
    const bool none = selection_.ids.empty();
    auto* bar = new QWidget(content_);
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
