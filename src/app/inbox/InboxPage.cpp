// The inbox page's header, rows and footer, rebuilt whenever the inbox changes.
#include "inbox/InboxPage.hpp"
#include "services/QtText.hpp"
#include "services/Settings.hpp"

#include "base/Localization.hpp"
#include "monitor/Monitor.hpp"
#include "widgets/Card.hpp"
#include "widgets/GlyphRoom.hpp"
#include "widgets/PageContainer.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TintedLabel.hpp"
#include "widgets/Layouts.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tolvane {

namespace InboxTexts {

// Whether the date part appears depends on the calendar day and not on the age: an entry from
// 23:59 read at 00:01 is two minutes old and still gets "dd/MM". Both moments are floored to whole
// seconds, which rounds down for times before the epoch too, where a plain cast would round
// towards zero.
QString time(TimePoint date, std::optional<TimePoint> now) {
    const QLocale locale = Localization::language() == Language::english
                               ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                               : QLocale(QLocale::Vietnamese, QLocale::Vietnam);
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(qint64(std::floor(date)));
    const QDateTime today =
        now ? QDateTime::fromSecsSinceEpoch(qint64(std::floor(*now))) : QDateTime::currentDateTime();
    return locale.toString(moment,
                           moment.date() == today.date() ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm · dd/MM"));
}

// The colour is looked up at each call, so a caller that keeps the result, as a row does in its
// pixmap and tint, has to be built again when the appearance changes.
QColor levelColour(int level) {
    if (level == 2) return Theme::colour("red");
    if (level == 0) return Theme::colour("green");
    return Theme::colour("orange");
}

// The fallback means callers get a page in every case: the link's label and its click both use
// this result, so they agree even for an entry whose raw value is unknown.
Page destination(const InboxEntry& entry) { return Pages::fromRaw(entry.page.toStdString()).value_or(Page::overview); }

// Goes through destination(), so an entry with an unknown raw page counts as one for the overview
// and gets no tab.
std::optional<QString> settingsTab(const InboxEntry& entry) {
    if (destination(entry) != Page::settings) return std::nullopt;
    return QStringLiteral("agents");
}

} // namespace InboxTexts

namespace {

// A row tinted with its colour at 7 % while unread.
class InboxRow : public QWidget {
  public:
    // No tint means a read entry, for which nothing is painted. The tint is fixed here, so a
    // change of read state shows once the row is rebuilt.
    InboxRow(std::optional<QColor> tint, QWidget* parent) : QWidget(parent), tint_(tint) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!tint_) return;
        QPainter p(this);
        QColor c = *tint_;
        // The alpha is set on a copy; tint_ keeps the full colour for the next paint.
        c.setAlphaF(0.07f);
        p.fillRect(rect(), c);
    }

  private:
    std::optional<QColor> tint_;
};

// The hairline between rows, in the separator colour of the appearance being
// drawn (with its alpha, which a style sheet colour from QColor::name() drops).
class RowSeparator final : public QWidget {
  public:
    explicit RowSeparator(QWidget* parent) : QWidget(parent) {
        setObjectName("inboxSeparator");
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

  protected:
    // The temporary painter ends with this statement, so it is closed before the paint event
    // returns, as Qt requires.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::colour("separator")); }
};

// A flat button that looks like a text link. The colour goes into the style sheet as a fixed name,
// so it does not follow a new appearance by itself; changeEvent rebuilds the rows for that reason.
QPushButton* linkButton(const QString& text, const char* colourName, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    // The font comes before the style sheet because the padding below is computed from b->font().
    b->setFont(Theme::font(Theme::TextStyle::callout));
    b->setStyleSheet(QString("QPushButton { border: none; %1 color: %2; text-align: left; }")
                         .arg(GlyphRoom::padding(b->font()), Theme::colour(colourName).name()));
    return b;
}

} // namespace

// Builds the parts that last as long as the page: the header row, the empty body and the footer.
// The texts that depend on the inbox are filled in by rebuild(), which needs header_, markAll_ and
// content_ and therefore runs last. The monitor and the inbox are held by reference and must
// outlive the page.
InboxPage::InboxPage(Monitor& monitor, Inbox& inbox, QWidget* parent)
    : QWidget(parent), monitor_(monitor), inbox_(inbox) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* container = new PageContainer(this);
    outer->addWidget(container);

    auto* headerRow = new QWidget(container);
    auto* h = new QHBoxLayout(headerRow);
    h->setContentsMargins(0, 0, 0, 0);
    header_ = new QLabel(headerRow);
    header_->setObjectName("inboxHeader");
    h->addWidget(header_);
    h->addStretch(1);
    markAll_ = new QPushButton(QCoreApplication::translate("Tolvane", "Đánh dấu đã đọc hết"), headerRow);
    markAll_->setObjectName("inboxMarkAll");
    // Wired straight to the inbox; the page does not touch its rows here but waits for
    // Inbox::changed.
    connect(markAll_, &QPushButton::clicked, &inbox_, &Inbox::markAllRead);
    h->addWidget(markAll_);
    container->addSection(headerRow);

    // body_ and its layout stay in place; rebuild() replaces just what content_ holds.
    body_ = new QWidget(container);
    content_ = new QVBoxLayout(body_);
    content_->setContentsMargins(0, 0, 0, 0);
    container->addSection(body_);

    auto* footer = new TintedLabel(
        QCoreApplication::translate(
            "Tolvane", "Lưu 7 ngày gần nhất, tối đa 100 thông báo, chỉ trên máy này. Thông báo chưa đọc và "
                       "chưa kết thúc mới nhất cũng hiện ở đầu bảng mở từ khay hệ thống."),
        Theme::TextStyle::callout, "secondaryText", container);
    footer->setObjectName("inboxFooter");
    footer->setWordWrap(true);
    container->addSection(footer);

    connect(&inbox_, &Inbox::changed, this, &InboxPage::rebuild);
    rebuild();
}

// The link colours are fixed when a row is built: an appearance change rebuilds.
void InboxPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Setting fonts and style sheets during a rebuild can itself cause change events. The flag
    // makes a palette change that arrives in the middle of this rebuild do nothing, so the two
    // cannot call each other without end.
    if (event->type() == QEvent::PaletteChange && !rebuilding_) {
        rebuilding_ = true;
        rebuild();
        rebuilding_ = false;
    }
}

// Updates the header in place, then throws away the old card and builds a new one from the inbox's
// entries. Nothing is carried over from the previous rows, so read state, end and colours come
// from the entries and the current theme.
void InboxPage::rebuild() {
    const auto unread = inbox_.unread().size();
    // Nothing unread has two meanings, told apart by the entries: an empty inbox, or one that has
    // been read to the end.
    if (unread == 0) {
        header_->setText(inbox_.entries().empty() ? QCoreApplication::translate("Tolvane", "Chưa có thông báo nào")
                                                  : QCoreApplication::translate("Tolvane", "Đã đọc hết"));
        header_->setFont(Theme::font(Theme::TextStyle::body));
        header_->setStyleSheet(QString("color: %1;").arg(Theme::colour("secondaryText").name()));
    } else {
        header_->setText(QCoreApplication::translate("Tolvane", "%1 chưa đọc").arg(unread));
        QFont f = Theme::font(Theme::TextStyle::body);
        f.setWeight(QFont::DemiBold);
        header_->setFont(f);
        // Removes the secondary colour that an earlier rebuild may have set; without this the
        // unread count would stay dimmed.
        header_->setStyleSheet({});
    }
    markAll_->setEnabled(unread > 0);

    // Must come before a card is added, or the old list would remain above the new one.
    Layouts::clear(content_);
    if (inbox_.entries().empty()) {
        auto* card = new Card(16, body_);
        card->setObjectName("inboxEmpty");
        auto* inner = new QWidget(card);
        auto* column = new QVBoxLayout(inner);
        column->setContentsMargins(40, 40, 40, 40);
        column->setSpacing(6);
        auto* icon = new QLabel(inner);
        // The icon takes the line height of the large title font, so it grows with the text; the
        // device pixel ratio keeps it sharp on dense screens.
        const int size = QFontMetrics(Theme::font(Theme::TextStyle::largeTitle)).height();
        icon->setPixmap(Symbol::pixmap("bell.slash", Theme::colour("tertiaryText"), size, devicePixelRatioF()));
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
        auto* text = new TintedLabel(
            QCoreApplication::translate("Tolvane", "Cảnh báo vượt ngưỡng, swap vào ra nhiều và gián đoạn theo dõi sẽ "
                                                   "hiện ở đây khi bật thông báo trong Cài đặt."),
            Theme::TextStyle::callout, "secondaryText", inner);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        column->addWidget(text);
        card->layout()->addWidget(inner);
        content_->addWidget(card);
        // Qt keeps a child hidden when it is created under a parent already on screen. Showing it
        // here makes the new card appear with this rebuild; during construction it merely appears
        // along with the page.
        card->setVisible(true);
        return;
    }
    auto* card = new Card(0, body_);
    card->setObjectName("inboxList");
    // Without spacing the rows and hairlines touch, so the tint of an unread row reaches the line.
    card->layout()->setSpacing(0);
    // An aligned layout lays its rows out in its preferred height, which
    // counts a wrapped body at a width wider than the row's: in a long list the
    // bodies would be squeezed to one line. The card is exactly as tall as its
    // rows, so nothing needs aligning.
    card->layout()->setAlignment({});
    bool first = true;
    for (const InboxEntry& entry : inbox_.entries()) {
        // The divider goes in front of each row but the first, so three entries get two lines and
        // none trails after the last.
        if (!first) {
            auto* divider = new QWidget(card);
            auto* d = new QHBoxLayout(divider);
            // The line starts just left of the texts, which begin at 14 + 22 + 12 = 48: the row's
            // margin, the icon's width and the spacing.
            d->setContentsMargins(46, 0, 0, 0);
            d->addWidget(new RowSeparator(divider));
            card->layout()->addWidget(divider);
        }
        first = false;
        card->layout()->addWidget(row(entry));
    }
    content_->addWidget(card);
    card->setVisible(true);
}

// An end outranks the level: an entry of level 2 is red while it lasts and green once resolved.
// Reading it removes the tint but leaves the icon's colour. The row is made without a parent and
// gets one when rebuild() adds it to the card's layout.
QWidget* InboxPage::row(const InboxEntry& entry) {
    const bool resolved = entry.resolvedAt.has_value();
    const QColor colour = resolved ? Theme::colour("green") : InboxTexts::levelColour(entry.level);
    auto* r = new InboxRow(entry.read ? std::nullopt : std::optional<QColor>(colour), nullptr);
    r->setObjectName("inboxRow");
    r->setProperty("entryId", entry.id);
    auto* h = new QHBoxLayout(r);
    h->setContentsMargins(14, 11, 14, 11);
    h->setSpacing(12);
    h->addWidget(rowIcon(entry, colour, r), 0, Qt::AlignTop);
    auto* column = rowTexts(entry, r);
    // The layouts from rowTexts and rowActions have no owner until they are added here; their
    // widgets already belong to the row.
    column->addLayout(rowActions(entry, r));
    h->addLayout(column, 1);
    return r;
}

// Resolved is tested first, then level 2; the remaining levels share the circle and differ by
// colour alone.
QLabel* InboxPage::rowIcon(const InboxEntry& entry, const QColor& colour, QWidget* row) const {
    auto* icon = new QLabel(row);
    icon->setObjectName("inboxRowIcon");
    const char* symbol = entry.resolvedAt   ? "checkmark.circle.fill"
                         : entry.level == 2 ? "exclamationmark.triangle.fill"
                                            : "exclamationmark.circle.fill";
    // A pixmap cannot tell what it was drawn from, so the symbol and colour are also kept as
    // properties.
    icon->setProperty("symbol", symbol);
    icon->setProperty("tint", colour);
    const int size = QFontMetrics(Theme::font(Theme::TextStyle::title3)).height();
    icon->setPixmap(Symbol::pixmap(symbol, colour, size, devicePixelRatioF()));
    // A fixed width lines the titles up whatever the width of the symbol.
    icon->setFixedWidth(22);
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return icon;
}

QVBoxLayout* InboxPage::rowTexts(const InboxEntry& entry, QWidget* row) {
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* top = new QHBoxLayout;
    auto* title = new QLabel(entry.title, row);
    title->setObjectName("inboxRowTitle");
    QFont tf = Theme::font(Theme::TextStyle::body);
    tf.setWeight(entry.read ? QFont::Normal : QFont::DemiBold);
    title->setFont(tf);
    // Plain text shows characters such as "<" as they are; by default QLabel would guess whether
    // the string is rich text.
    title->setTextFormat(Qt::PlainText);
    // A long title takes more lines beside the time, which stays whole on the first.
    title->setWordWrap(true);
    top->addWidget(title, 1, Qt::AlignTop);
    auto* when = new TintedLabel(InboxTexts::time(entry.date), Theme::TextStyle::callout, "secondaryText", row);
    when->setObjectName("inboxRowTime");
    top->addWidget(when, 0, Qt::AlignTop);
    column->addLayout(top);
    // Wrapped, but never between a figure and its unit.
    auto* body = new TintedLabel(keepSizesTogether(entry.body), Theme::TextStyle::callout, "secondaryText", row);
    body->setObjectName("inboxRowBody");
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    column->addWidget(body);
    return column;
}

// Builds the line under the body: the end if there is one, the link to the page, and the read
// button while the entry is unread.
QLayout* InboxPage::rowActions(const InboxEntry& entry, QWidget* row) {
    auto* actions = new QHBoxLayout;
    actions->setSpacing(14);
    if (entry.resolvedAt) {
        auto* ended = new TintedLabel(
            QCoreApplication::translate("Tolvane", "Đã hết lúc %1").arg(InboxTexts::time(*entry.resolvedAt)),
            Theme::TextStyle::callout, "green", row);
        ended->setObjectName("inboxRowEnded");
        auto* check = new QLabel(row);
        check->setPixmap(Symbol::pixmap("checkmark", Theme::colour("green"), 12, devicePixelRatioF()));
        actions->addWidget(check);
        // Takes 10 off the layout's spacing of 14, which leaves 4 between the tick and its text,
        // so the two read as one item.
        actions->addSpacing(-10);
        actions->addWidget(ended);
    }
    const Page page = InboxTexts::destination(entry);
    auto* open = linkButton(QCoreApplication::translate("Tolvane", "Xem %1 ›").arg(Pages::name(page)), "blue", row);
    open->setObjectName("inboxRowOpen");
    // The handlers run long after this call, so they capture copies of the id, page and tab; the
    // entry is a reference into the inbox's list and may be gone by then.
    const QString id = entry.id;
    const std::optional<QString> tab = InboxTexts::settingsTab(entry);
    connect(open, &QPushButton::clicked, this, [this, id, page, tab] {
        inbox_.markRead(id);
        // The tab first: the settings page opens on the stored one.
        if (tab) monitor_.settings().setSettingsTab(*tab);
        monitor_.setPage(page);
    });
    actions->addWidget(open);
    if (!entry.read) {
        auto* read = linkButton(QCoreApplication::translate("Tolvane", "Đã đọc"), "secondaryText", row);
        read->setObjectName("inboxRowRead");
        connect(read, &QPushButton::clicked, this, [this, id] { inbox_.markRead(id); });
        actions->addWidget(read);
    }
    // Takes up the spare width, so the links stay together on the left.
    actions->addStretch(1);
    return actions;
}

} // namespace tolvane
