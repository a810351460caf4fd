// The inbox strip's layout, tint and its two click targets.
#include "inbox/InboxStrip.hpp"

#include "inbox/InboxPage.hpp"
#include "widgets/Panels.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TintedLabel.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolvane {

// Sets up the widgets once; refresh() fills them from the inbox and so runs after the last one
// exists. The hand cursor covers the whole strip because a click anywhere outside the close button
// opens the entry.
InboxStrip::InboxStrip(Inbox& inbox, Open open, QWidget* parent)
    : QWidget(parent), inbox_(inbox), open_(std::move(open)) {
    setObjectName("inboxStrip");
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(Pages::name(Page::inbox));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    icon_ = new QLabel(this);
    icon_->setObjectName("inboxStripIcon");
    row->addWidget(icon_);
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    title_ = new TintedLabel({}, Theme::TextStyle::callout, "primaryText", this);
    title_->setObjectName("inboxStripTitle");
    QFont f = Theme::font(Theme::TextStyle::callout);
    f.setWeight(QFont::DemiBold);
    title_->setFont(f);
    title_->setTextFormat(Qt::PlainText);
    // Title and detail are cut with an ellipsis to fit the strip's width; refresh() puts the full
    // title in a tool tip.
    title_->setElideMode(Qt::ElideRight);
    column->addWidget(title_);
    detail_ = new TintedLabel({}, Theme::TextStyle::callout, "secondaryText", this);
    detail_->setObjectName("inboxStripDetail");
    detail_->setTextFormat(Qt::PlainText);
    detail_->setElideMode(Qt::ElideRight);
    column->addWidget(detail_);
    row->addLayout(column, 1);
    row->addSpacing(4);
    more_ = new TintedLabel({}, Theme::TextStyle::callout, "secondaryText", this);
    more_->setObjectName("inboxStripMore");
    QFont mf = Theme::font(Theme::TextStyle::callout);
    mf.setWeight(QFont::DemiBold);
    more_->setFont(mf);
    row->addWidget(more_);
    close_ = new QToolButton(this);
    close_->setObjectName("inboxStripClose");
    close_->setAutoRaise(true);
    close_->setIcon(Symbol::icon("xmark", Theme::colour("secondaryText"), 12));
    close_->setToolTip(QCoreApplication::translate("Tolvane", "Đã đọc"));
    close_->setAccessibleName(QCoreApplication::translate("Tolvane", "Đánh dấu đã đọc"));
    close_->setStyleSheet("QToolButton { border: none; background: transparent; }");
    // Reads entry_ at the time of the click, so it marks the entry on show then, not the one shown
    // when the strip was built. The button takes its own left clicks, so closing does not also
    // open the page.
    connect(close_, &QToolButton::clicked, this, [this] {
        if (entry_) inbox_.markRead(entry_->id);
    });
    row->addWidget(close_);
    connect(&inbox_, &Inbox::changed, this, &InboxStrip::refresh);
    refresh();
}

// Takes the first unread entry that has not ended, in the order unread() gives: with an ended A
// before a running B, B is shown. The result is a copy and does not depend on the inbox's list
// afterwards.
std::optional<InboxEntry> InboxStrip::shown(const Inbox& inbox) {
    for (const InboxEntry& e : inbox.unread())
        if (!e.resolvedAt) return e;
    return std::nullopt;
}

// Counts the unread entries besides the one shown, ended ones included: three unread give "+2",
// one gives an empty text.
QString InboxStrip::moreText(const Inbox& inbox) {
    const auto unread = inbox.unread().size();
    return unread >= 2 ? QString("+%1").arg(unread - 1) : QString();
}

// Sets entry_ first, since the painting and both click targets go by it. With nothing to show the
// strip hides and the labels keep their old texts unseen.
void InboxStrip::refresh() {
    entry_ = shown(inbox_);
    setVisible(entry_.has_value());
    if (!entry_) return;
    const QColor colour = InboxTexts::levelColour(entry_->level);
    icon_->setPixmap(Symbol::pixmap(entry_->level == 2 ? "exclamationmark.triangle.fill" : "bell.badge.fill", colour,
                                    16, devicePixelRatioF()));
    title_->setText(entry_->title);
    title_->setToolTip(entry_->title);
    // Both values go into one arg() call, so a "%1" or "%2" inside the body is not taken for a
    // placeholder.
    detail_->setText(QStringLiteral("%1 · %2").arg(InboxTexts::time(entry_->date), entry_->body));
    const QString more = moreText(inbox_);
    more_->setText(more);
    // A hidden label takes no room in the row, which leaves more for the title.
    more_->setVisible(!more.isEmpty());
    // The background depends on the level and is drawn by paintEvent, so it needs a repaint of its
    // own.
    update();
}

// Lays the level's colour at 12 % behind the labels, the same hue the icon has at full strength.
void InboxStrip::paintEvent(QPaintEvent*) {
    if (!entry_) return;
    QPainter p(this);
    QColor c = InboxTexts::levelColour(entry_->level);
    c.setAlphaF(0.12f);
    RoundPanel::paint(p, QRectF(rect()), c, {}, 10);
}

// Acts on release and just inside the strip, so a press can be called off by dragging away.
void InboxStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) || !entry_) return;
    // A copy, because markRead can lead through Inbox::changed to refresh(), which replaces or
    // empties entry_ before the page and tab are worked out.
    const InboxEntry entry = *entry_;
    inbox_.markRead(entry.id);
    if (open_) open_(InboxTexts::destination(entry), InboxTexts::settingsTab(entry));
}

} // namespace tolvane
