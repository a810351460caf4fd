// The development-servers page: stat boxes, the server table with port chips
// and stop buttons, the footer and the row context menu.
#include "running/DevServersPage.hpp"
#include "running/DevServersModel.hpp"
#include "services/QtText.hpp"
#include "services/RevealInFileManager.hpp"

#include "base/Format.hpp"
#include "base/Time.hpp"
#include "monitor/Monitor.hpp"
#include "processes/QuitCandidate.hpp"
#include "services/Settings.hpp"
#include "widgets/AccentChoice.hpp"
#include "widgets/StatBox.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/TableColumns.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TwoLines.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tolvane {

namespace {

QString colourStyle(const QColor& colour) { return QString("color: %1;").arg(colour.name()); }

// The colour name is looked up once and written into the style sheet as a fixed value, so a label
// does not follow a later palette change by itself: it must be rebuilt or restyled, as reload()
// does. With a null `colour` the label keeps the palette's own text colour.
QLabel* label(const QString& text, QWidget* parent, Theme::TextStyle style = Theme::TextStyle::body,
              const char* colour = nullptr) {
    auto* l = new QLabel(text, parent);
    l->setFont(Theme::font(style));
    if (colour) l->setStyleSheet(colourStyle(Theme::colour(colour)));
    return l;
}

// A row's button as wide as its text asks: the style's minimum width for
// dialog buttons would take a narrow table's room from the project names.
// In a row short of room its text keeps only two pixels beside the frame.
class RowButton final : public QPushButton {
  public:
    using QPushButton::QPushButton;
    // updateGeometry() makes the layout ask for the size hint again. The early return matters
    // because fitColumns() sets this on every stop button at each fit, mostly without a change.
    void setTight(bool tight) {
        if (tight == tight_) return;
        tight_ = tight;
        updateGeometry();
    }
    // With a text of 40 pixels, a frame of 2 and a style margin of 6, the width is 40 + 2 * 8 =
    // 56, and 40 + 2 * 4 = 48 when tight. Only the width is worked out here; the height stays the
    // style's.
    QSize sizeHint() const override {
        QStyleOptionButton option;
        initStyleOption(&option);
        const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
        const int around = frame + (tight_ ? 2 : style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this));
        // Measured with the mnemonic flag, so an "&" that marks a shortcut letter adds no width.
        const int text = fontMetrics().size(Qt::TextShowMnemonic, this->text()).width();
        return {text + 2 * around, QPushButton::sizeHint().height()};
    }
    // Equal to the wanted size, so that a layout does not squeeze the button below its text.
    QSize minimumSizeHint() const override { return sizeHint(); }

  private:
    bool tight_ = false;
};

} // namespace

// The closing reload() uses the boxes, the stack, the table, its columns, the error label and the
// footer's button, so all of them must exist before it runs.
DevServersPage::DevServersPage(Monitor& monitor, QWidget* parent) : QWidget(parent), monitor_(monitor) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    boxes_ = new QHBoxLayout;
    boxes_->setSpacing(10);
    layout->addLayout(boxes_);

    // The order fixes the indexes that reload() switches between: 0 is the empty state, 1 the
    // table.
    list_ = new QStackedWidget(this);
    list_->addWidget(emptyState());
    list_->addWidget(serverTable());
    layout->addWidget(list_, 1);

    revealError_ = label(RevealInFileManager::failureText(), this, Theme::TextStyle::callout);
    revealError_->setObjectName("revealError");
    revealError_->setWordWrap(true);
    revealError_->hide();
    layout->addWidget(revealError_);
    layout->addLayout(footer());

    // The orphans are gathered from the readings at the moment of the click. The click only hands
    // candidates over for confirmation; it stops nothing itself.
    connect(stopOrphans_, &QPushButton::clicked, this,
            [this] { monitor_.setPendingConfirmation(CandidateBuilder::orphanCandidates(monitor_.processes())); });
    // Row r shows devServers[r], because reload() fills the rows in that order. rowAt() gives -1
    // below the last row, and the upper check guards the index into the list. The position is in
    // the viewport's coordinates, hence the mapping through the viewport.
    connect(table_, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const int row = table_->rowAt(at.y());
        const auto& servers = monitor_.processes().devServers;
        if (row < 0 || row >= int(servers.size())) return;
        menuFor({servers[size_t(row)].id})->popup(table_->viewport()->mapToGlobal(at));
    });
    connect(&monitor_, &Monitor::processesChanged, this, &DevServersPage::reload);
    reload();
}

// updateTexts() finds the icon, title and hint by their object names and uses the results
// unchecked, so a name changed here must change there too. The title and the icon stay blank until
// then.
QWidget* DevServersPage::emptyState() {
    auto* empty = new QWidget(list_);
    empty->setObjectName("devServersEmpty");
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(6);
    emptyColumn->addStretch(1);
    auto* icon = new QLabel(empty);
    icon->setObjectName("emptyIcon");
    icon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(icon);
    auto* title = label(QString(), empty);
    title->setObjectName("emptyTitle");
    title->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(title);
    auto* hint = label(QCoreApplication::translate(
                           "Tolvane", "Server chạy bằng npm, Vite, Next.js, Python... sẽ hiện ở đây kèm cổng."),
                       empty, Theme::TextStyle::callout);
    hint->setObjectName("emptyHint");
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(hint);
    emptyColumn->addStretch(1);
    return empty;
}

// The column numbers are shared with reload() and shortOfRoom(): 0 project, 1 kind, 2 ports, 3
// owner, 4 RAM, 5 status, 6 stop button. Moving a column means changing the numbers there, in the
// delegate's column and in the list given to TableColumns.
QTableWidget* DevServersPage::serverTable() {
    table_ = new QTableWidget(list_);
    table_->setObjectName("devServersTable");
    header_ = new WrappingHeader(table_);
    header_->setSectionsClickable(true); // as the table's own header
    header_->setHighlightSections(true);
    table_->setHorizontalHeader(header_);
    table_->setColumnCount(7);
    table_->setHorizontalHeaderLabels(
        {QCoreApplication::translate("Tolvane", "Dự án"), QCoreApplication::translate("Tolvane", "Loại"),
         QCoreApplication::translate("Tolvane", "Cổng"), QCoreApplication::translate("Tolvane", "Chạy từ"), "RAM",
         QCoreApplication::translate("Tolvane", "Trạng thái"), ""});
    table_->verticalHeader()->hide();
    table_->setShowGrid(false);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setWordWrap(false);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Though hidden, the vertical header still decides the row height; these 44 pixels are what
    // PortsCell centres its one or two lines in.
    table_->verticalHeader()->setDefaultSectionSize(44);
    // A status goes onto two lines before it is cut; a kind, a TwoLineLabel,
    // does so too and needs no less.
    table_->setItemDelegateForColumn(5, new TwoLineItems(table_));
    // The project takes the spare width; texts give way before numbers and
    // buttons, down to their headers (a short kind needs no more).
    columns_ = new TableColumns(table_, 0, {1, 2, 3, 5}, 24);
    table_->viewport()->installEventFilter(this); // after the columns' own: seen first
    return table_;
}

bool DevServersPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) fitColumns(); // the table's viewport, the one object watched
    return QWidget::eventFilter(watched, event);
}

// Each fit starts from the roomy form, even if the last one ended tight; otherwise a table that
// had once been narrow would stay tight after it was widened. Only when the roomy columns fall
// short are the headers wrapped, the buttons tightened and the columns fitted a second time.
void DevServersPage::fitColumns() {
    const auto roomy = [this](bool roomy) {
        header_->setWrapping(!roomy);
        // The cast holds as long as every button named "stopServer" is a RowButton, as stopCell()
        // makes them.
        for (QPushButton* stop : table_->findChildren<QPushButton*>("stopServer"))
            static_cast<RowButton*>(stop)->setTight(!roomy);
    };
    roomy(true);
    columns_->fit();
    // Reads the section widths that fit() has just set, so it must come after that call.
    if (!shortOfRoom()) return;
    roomy(false);
    columns_->fit();
}

// Three signs count as too little room: the columns together are wider than the viewport, a kind
// wants more than its column, or an owner or status is cut in a column already down to its header.
bool DevServersPage::shortOfRoom() const {
    if (header_->length() > table_->viewport()->width()) return true;
    for (int r = 0; r < table_->rowCount(); ++r) {
        // The kind is a cell widget, not an item, so its own size hint is compared with the column
        // instead of asking elided().
        const QWidget* kind = table_->cellWidget(r, 1);
        if (kind && kind->sizeHint().width() > table_->columnWidth(1)) return true;
        // With a header hint of 80, a cut text in a column of 80 counts as short of room, while
        // one in a column of 95 does not.
        for (int c : {3, 5})
            if (table_->columnWidth(c) <= header_->sectionSizeHint(c) && columns_->elided(table_->model()->index(r, c)))
                return true;
    }
    return false;
}

// The help text has the stretch and wraps in the width the button leaves. The button has no text
// yet; reload() gives it one and shows or hides it.
QHBoxLayout* DevServersPage::footer() {
    auto* footer = new QHBoxLayout;
    auto* help = label(
        QCoreApplication::translate(
            "Tolvane", "Bấm cổng để mở localhost trong trình duyệt. “Mồ côi”: không còn thấy tiến trình cha đã khởi "
                       "chạy server; server có thể vẫn cần dùng. “mạng”: có thể nhận kết nối từ máy khác, tuỳ "
                       "tường lửa."),
        this, Theme::TextStyle::callout);
    help->setObjectName("footerHelp");
    help->setWordWrap(true);
    footer->addWidget(help, 1, Qt::AlignTop);
    stopOrphans_ = new QPushButton(this);
    stopOrphans_->setObjectName("stopOrphans");
    footer->addWidget(stopOrphans_, 0, Qt::AlignTop);
    return footer;
}

void DevServersPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The colours are set on each widget when it is built.
    if (event->type() == QEvent::PaletteChange && !reloadPending_) {
        // A palette change may reach the page several times in a row; the flag and the zero timer
        // turn these into one reload, run from the event loop after the current event is done.
        // With `this` as its context, the timer does not fire once the page is gone.
        reloadPending_ = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before reloading, so that a palette change arriving during reload() can
            // still queue another one.
            reloadPending_ = false;
            reload();
        });
    }
}

void DevServersPage::openInBrowser(uint16_t port) {
    const QUrl url("http://localhost:" + QString::number(port));
    if (url.isValid()) QDesktopServices::openUrl(url);
}

namespace {

// Shows as many whole chips as its width holds, the rest as "+N"; a chip is
// never squeezed into an ellipsis, and the first one always shows. The
// network badge follows the chips on their line while the cell is wide
// enough for all of them and the badge, else it goes under them; so does
// "+N" when even the first chip leaves no room for it. The column then needs
// no more than the first chip, or "+N" and the badge.
class PortsCell : public QWidget {
  public:
    static constexpr int inset = 4; // left and right
    static constexpr int gap = 4;   // between parts on a line
    static constexpr int lineGap = 1;

    using QWidget::QWidget;
    // The parts are children of this cell, made by portsCell(); only pointers are kept here.
    // `badge` may be null, but `more` must be set when there are chips, since the size hints
    // measure with its font. fit() runs at once because a resize event may not follow.
    void setParts(std::vector<QWidget*> chips, QLabel* more, QWidget* badge) {
        chips_ = std::move(chips);
        more_ = more;
        badge_ = badge;
        fit();
    }
    // Every chip and the badge on one line, wanted; the first chip over "+N"
    // and the badge, needed.
    QSize sizeHint() const override {
        // Three chips of 60 and a badge of 34 want 60 * 3 + 4 * 2 = 188 for the chips, 4 + 34 for
        // the badge and 8 for the insets: 234.
        const int line = span(int(chips_.size())) + (badge_ ? gap + badgeWidth() : 0);
        return {2 * inset + line, chipHeight()};
    }
    QSize minimumSizeHint() const override {
        if (chips_.empty()) return {2 * inset, 0};
        // With those chips and a "+2" of 18, the second line takes 18 + 4 + 34 = 56, less than the
        // first chip's 60, so the least width is 60 + 8 = 68. A single chip needs no "+N".
        const int total = int(chips_.size());
        int below = total > 1 ? moreWidth(total - 1) : 0;
        if (badge_) below += (below > 0 ? gap : 0) + badgeWidth();
        return {2 * inset + std::max(chips_.front()->sizeHint().width(), below), chipHeight()};
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        fit();
    }

  private:
    int chipHeight() const {
        int h = 0;
        for (const QWidget* chip : chips_) h = std::max(h, chip->sizeHint().height());
        return h;
    }
    int badgeWidth() const { return badge_ ? badge_->sizeHint().width() : 0; }
    // Measures the text "+N" would have rather than the label's present one, because span() tries
    // several counts before fit() settles on one.
    int moreWidth(int hidden) const { return more_->fontMetrics().horizontalAdvance("+" + QString::number(hidden)); }
    // Across the first `shown` chips and "+N" for the rest.
    int span(int shown) const {
        // Two of three chips of 60, with a "+1" of 18, span 60 + 4 + 60 + 4 + 18 = 146; all three
        // span 188, with no "+N" to add. The clamp makes a count of 0 measure as 1, since the
        // first chip always shows.
        if (chips_.empty()) return 0;
        const int total = int(chips_.size());
        shown = std::clamp(shown, 1, total);
        int w = 0;
        for (int i = 0; i < shown; ++i) w += chips_[size_t(i)]->sizeHint().width() + (i > 0 ? gap : 0);
        if (shown < total) w += gap + moreWidth(total - shown);
        return w;
    }
    // Places the parts by hand in three steps: how many chips fit, whether the "+N" and the badge
    // stay on the chips' line, and then the geometry. It runs again at each resize, so every
    // part's visibility and place is set anew from the current width.
    void fit() {
        if (chips_.empty() || !more_) return;
        const int total = int(chips_.size());
        const int room = width() - 2 * inset;
        const QSize badge = badge_ ? badge_->sizeHint() : QSize();
        // In a cell 160 wide the room is 152. The three chips and the badge need 226, so `whole`
        // is false; span(2) is 146 and fits, span(3) is 188 and does not, which leaves two chips
        // and "+1" with the badge beneath. In a room of 190 all three chips show and only the
        // badge moves down.
        const bool whole = span(total) + (badge_ ? gap + badge.width() : 0) <= room;
        int shown = total;
        if (!whole)
            for (shown = 1; shown < total && span(shown + 1) <= room;) ++shown;
        // True only when a single chip shows, since the loop above accepts a larger count only if
        // its span, "+N" included, fits. In a room of 70, span(1) is 60 + 4 + 18 = 82, so "+2"
        // goes under the chip.
        const bool moreBelow = shown < total && span(shown) > room;
        const QSize more(shown < total ? moreWidth(total - shown) : 0, more_->sizeHint().height());
        // One line, or the chips' line over the line of "+N" and the badge, centred in the row.
        const int chips = chipHeight();
        // Stays 0 for a single line; otherwise it is the height of the taller part on the second
        // line, in which both parts are centred.
        int below = 0;
        if (badge_ && !whole) below = badge.height();
        if (moreBelow) below = std::max(below, more.height());
        const int block = below > 0 ? chips + lineGap + below : chips;
        // In a row of 44 with chips of 22 and a badge of 16, the block is 22 + 1 + 16 = 39, so the
        // first line starts at 2 and the second at 25. Chips alone start at 11.
        const int top = (height() - block) / 2;
        const int second = top + chips + lineGap;
        int x = inset;
        // Only shown chips move x on, so after the loop it stands where "+N" or the badge would
        // follow on the same line.
        for (int i = 0; i < total; ++i) {
            QWidget* chip = chips_[size_t(i)];
            chip->setVisible(i < shown);
            if (i >= shown) continue;
            const QSize size = chip->sizeHint();
            chip->setGeometry(x, top + (chips - size.height()) / 2, size.width(), size.height());
            x += size.width() + gap;
        }
        // With every chip shown the text becomes "+0", but the label is hidden by the next line.
        more_->setText("+" + QString::number(total - shown));
        more_->setVisible(shown < total);
        int under = inset; // along the second line
        if (moreBelow) {
            more_->setGeometry(under, second + (below - more.height()) / 2, more.width(), more.height());
            under += more.width() + gap;
        } else if (shown < total) {
            more_->setGeometry(x, top + (chips - more.height()) / 2, more.width(), more.height());
            x += more.width() + gap;
        }
        // `whole` means that no chip is hidden, so x is then just past the last chip. Otherwise
        // the badge goes on the second line, after "+N" if that is there too.
        if (badge_) {
            if (whole) badge_->setGeometry(x, top + (chips - badge.height()) / 2, badge.width(), badge.height());
            else badge_->setGeometry(under, second + (below - badge.height()) / 2, badge.width(), badge.height());
        }
    }
    std::vector<QWidget*> chips_;
    QLabel* more_ = nullptr;
    QWidget* badge_ = nullptr;
};

} // namespace

// The cell is made without a parent; the table takes it over in setCellWidget(). A server without
// ports gets a plain dash with the same insets as PortsCell, so that it lines up with the chips.
// The accent colour is read as the cell is built, so a cell already on show keeps its old one.
QWidget* DevServersPage::portsCell(const DevServer& server) {
    if (server.ports.empty()) {
        auto* cell = new QWidget;
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(PortsCell::inset, 0, PortsCell::inset, 0);
        row->addWidget(label("-", cell, Theme::TextStyle::body, "tertiaryText"));
        row->addStretch(1);
        return cell;
    }
    auto* cell = new PortsCell;
    const QColor accent = AccentChoices::colour(AccentChoices::current(monitor_.settings()));
    QColor fill = accent;
    fill.setAlphaF(0.12f);
    std::vector<QWidget*> chips;
    QStringList all;
    // Lists every port for the tooltip of "+N", so that the hidden ones can still be read.
    for (const ListeningPort& p : server.ports) all << ":" + QString::number(p.number);
    for (size_t i = 0; i < server.ports.size(); ++i) {
        // A copy for the click handler, which may run after the list this server belongs to has
        // been replaced.
        const uint16_t port = server.ports[i].number;
        auto* chip = new QToolButton(cell);
        chip->setObjectName("portChip");
        chip->setText(":" + QString::number(port));
        chip->setIcon(Symbol::icon("arrow.up.right", accent, 12));
        chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        chip->setLayoutDirection(Qt::RightToLeft); // the arrow after the number
        chip->setFont(Theme::font(Theme::TextStyle::callout));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QString("QToolButton { color: %1; background: rgba(%2,%3,%4,%5); border: none;"
                                    " border-radius: 9px; padding: 2px 6px; }")
                                .arg(accent.name())
                                .arg(fill.red())
                                .arg(fill.green())
                                .arg(fill.blue())
                                .arg(fill.alphaF()));
        chip->setToolTip(QCoreApplication::translate("Tolvane", "Mở http://localhost:%1 trong trình duyệt").arg(port));
        chip->setAccessibleName(QCoreApplication::translate("Tolvane", "Mở cổng %1 trong trình duyệt").arg(port));
        connect(chip, &QToolButton::clicked, this, [port] { openInBrowser(port); });
        chips.push_back(chip);
    }
    auto* more = label(QString(), cell, Theme::TextStyle::callout, "secondaryText");
    more->setObjectName("portMore");
    more->setToolTip(QCoreApplication::translate("Tolvane", "Cổng: %1").arg(all.join(", ")));
    // Stays null for a server that is not exposed, and PortsCell then reserves no width for a
    // badge.
    QLabel* badge = nullptr;
    if (server.exposedToNetwork()) {
        badge = label(QCoreApplication::translate("Tolvane", "mạng"), cell, Theme::TextStyle::callout, "orange");
        badge->setObjectName("networkBadge");
        QFont font = badge->font();
        font.setWeight(QFont::Medium);
        badge->setFont(font);
        badge->setToolTip(QCoreApplication::translate(
            "Tolvane", "Lắng nghe trên địa chỉ ngoài localhost. Khả năng truy cập từ máy khác còn tuỳ mạng "
                       "và tường lửa."));
    }
    // Must come last: setParts() fits at once from the size hints, which depend on the texts,
    // fonts and style sheets set above.
    cell->setParts(std::move(chips), more, badge);
    return cell;
}

// Rebuilds the whole page from the Monitor's current readings; no row is kept from the last time.
// One `now` serves all rows, so their tooltips and statuses are worked out for the same moment.
void DevServersPage::reload() {
    const std::vector<DevServer>& servers = monitor_.processes().devServers;
    const TimePoint now = Time::now();
    const DevServersModel::Totals totals = DevServersModel::totals(servers);
    updateTexts();
    fillBoxes(totals);

    list_->setCurrentIndex(servers.empty() ? 0 : 1);
    table_->clearContents();
    // One row per server in the list's order, which the context menu relies on to turn a row back
    // into a server.
    table_->setRowCount(int(servers.size()));
    for (size_t i = 0; i < servers.size(); ++i) {
        const DevServer& s = servers[i];
        const int r = int(i);
        table_->setCellWidget(r, 0, projectCell(s));
        auto* kind = new TwoLineLabel(q(s.serverKind), Theme::TextStyle::body, "primaryText");
        kind->setObjectName("serverKind");
        table_->setCellWidget(r, 1, kind);
        table_->setCellWidget(r, 2, portsCell(s));

        const DevServersModel::Cell owner = DevServersModel::owner(s);
        auto* ownerItem = new QTableWidgetItem(owner.text);
        ownerItem->setForeground(Theme::colour(owner.colour.c_str()));
        ownerItem->setToolTip(DevServersModel::ownerTip(s, now));
        table_->setItem(r, 3, ownerItem);

        auto* ram = new QTableWidgetItem(q(Format::bytes(s.footprint, 1)));
        ram->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(r, 4, ram);

        const DevServersModel::Cell status = DevServersModel::status(monitor_.status(s.cpu, s.lastActive, now));
        auto* state = new QTableWidgetItem(status.text);
        state->setForeground(Theme::colour(status.colour.c_str()));
        table_->setItem(r, 5, state);

        table_->setCellWidget(r, 6, stopCell(s));
    }

    // Shown and placed now, not when the layouts get round to it.
    for (int i = 0; i < boxes_->count(); ++i) boxes_->itemAt(i)->widget()->show();
    // Comes after the rows are filled, because both the fit and the test for room measure their
    // contents.
    fitColumns();
    table_->doItemsLayout();

    // Hidden rather than disabled when there is no orphan. The count fills the "%n" in the text.
    stopOrphans_->setVisible(totals.orphans > 0);
    stopOrphans_->setText(QCoreApplication::translate("Tolvane", "Dừng %n mồ côi…", nullptr, totals.orphans));
}

// Runs at every reload, since the icon and the label colours hold fixed values that a palette
// change leaves behind. The labels are looked up by the object names given in emptyState() and
// footer().
void DevServersPage::updateTexts() {
    findChild<QLabel*>("emptyIcon")
        ->setPixmap(Symbol::icon("server.rack", Theme::colour("tertiaryText"), 34).pixmap(34, 34));
    // Nothing is said to be missing before the first reading has looked.
    const bool read = monitor_.processes().timestamp != distantPast;
    findChild<QLabel*>("emptyTitle")
        ->setText(read ? QCoreApplication::translate("Tolvane", "Chưa phát hiện dev server nào")
                       : QCoreApplication::translate("Tolvane", "Đang đọc…"));
    // While the title still says that reading is under way, the hint stays out of sight.
    findChild<QLabel*>("emptyHint")->setVisible(read);
    revealError_->setStyleSheet(colourStyle(Theme::colour("red")));
    for (const char* name : {"emptyHint", "footerHelp"})
        findChild<QLabel*>(name)->setStyleSheet(colourStyle(Theme::colour("secondaryText")));
}

void DevServersPage::fillBoxes(const DevServersModel::Totals& totals) {
    // takeAt() hands over the layout item but does not delete its widget, so both are deleted
    // here. It returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = boxes_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QColor primary = Theme::colour("primaryText");
    // Turns the orphans' box orange and puts their memory under the count; with no orphans it
    // keeps the primary colour and a text saying there are none.
    const bool orphans = totals.orphans > 0;
    boxes_->addWidget(
        new StatBox(QCoreApplication::translate("Tolvane", "Đang chạy"), QString::number(totals.servers), primary,
                    QCoreApplication::translate("Tolvane", "%n cổng đang mở", nullptr, int(totals.ports)), this));
    boxes_->addWidget(new StatBox(QCoreApplication::translate("Tolvane", "Mồ côi"), QString::number(totals.orphans),
                                  orphans ? Theme::colour("orange") : primary,
                                  orphans ? q(Format::bytes(totals.orphanFootprint, 1))
                                          : QCoreApplication::translate("Tolvane", "Không có"),
                                  this));
    boxes_->addWidget(new StatBox("RAM", q(Format::bytes(totals.footprint, 1)), primary,
                                  QCoreApplication::translate("Tolvane", "Gồm cả tiến trình con"), this));
}

// Stacks the project name over the command. A server without a project name gets a placeholder
// text, which then goes through the same width rule as a real name.
QWidget* DevServersPage::projectCell(const DevServer& server) {
    auto* project = new QWidget;
    auto* column = new QVBoxLayout(project);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(0);
    // Cut at the column's width, never past it: the whole line is the tooltip.
    auto* name = new ElidedLabel(server.projectName ? q(*server.projectName)
                                                    : QCoreApplication::translate("Tolvane", "Không rõ dự án"),
                                 Theme::TextStyle::body, "primaryText", project);
    name->setObjectName("serverProject");
    // The project names the row: its start stays readable while the
    // owner and the status give way to their headers.
    const QString start = DevServersModel::start(name->wholeText());
    // For "customer-dashboard" the least width is that of "customer-d…" plus one pixel. The
    // smaller of the two values is taken, so a short name asks for no more than its own hint.
    name->setMinimumWidth(std::min(name->sizeHint().width(), name->fontMetrics().horizontalAdvance(start) + 1));
    column->addWidget(name);
    auto* command = new ElidedLabel(q(server.command), Theme::TextStyle::callout, "secondaryText", project);
    command->setObjectName("serverCommand");
    // The system's fixed-width font comes with its own size, so the callout size is put on it to
    // match the other small texts.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(Theme::font(Theme::TextStyle::callout).pointSizeF());
    command->setFont(mono);
    column->addWidget(command);
    return project;
}

// The button is a RowButton named "stopServer"; fitColumns() depends on both when it looks the
// buttons up and tightens them.
QWidget* DevServersPage::stopCell(const DevServer& server) {
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 4, 0); // the status text keeps its own padding
    auto* stop = new RowButton(QCoreApplication::translate("Tolvane", "Dừng…"), cell);
    stop->setObjectName("stopServer");
    stop->setToolTip(
        QCoreApplication::translate("Tolvane", "Dừng %1. Sẽ hỏi lại trước khi dừng.").arg(q(server.serverKind)));
    // The handler keeps the id, not the server, and looks it up again at the click, so the
    // candidate is made from the latest reading. If the server has gone by then, nothing is asked.
    const std::string id = server.id;
    connect(stop, &QPushButton::clicked, this, [this, id] {
        for (const DevServer& s : monitor_.processes().devServers)
            if (s.id == id)
                monitor_.setPendingConfirmation(std::vector<QuitCandidate>{CandidateBuilder::from(s, Time::now())});
    });
    row->addWidget(stop);
    return cell;
}

// One target gets its ports, its folder and its session's orphans above the stop entry; any other
// number gets a single entry with the count. The menu belongs to the page but deletes itself on
// closing, so that menus do not pile up.
QMenu* DevServersPage::menuFor(const std::set<std::string>& ids) {
    const std::vector<DevServer>& servers = monitor_.processes().devServers;
    const std::vector<DevServer> targets = DevServersModel::chosen(servers, ids);
    auto* menu = new QMenu(this);
    menu->setObjectName("devServerMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* last = nullptr;
    if (targets.size() == 1) {
        // A reference into the local `targets`, which ends with this method; the handlers below
        // therefore capture copies of the number, the folder and the siblings.
        const DevServer& t = targets.front();
        for (const ListeningPort& port : t.ports) {
            const uint16_t number = port.number;
            menu->addAction(QCoreApplication::translate("Tolvane", "Mở localhost:%1 trong trình duyệt").arg(number),
                            [number] { openInBrowser(number); });
        }
        // No folder entry when the directory is unknown or is the root.
        if (t.directory && *t.directory != "/") {
            const QString folder = q(*t.directory);
            // The result comes through a callback that may run after the page is gone; the guarded
            // pointer is null by then and the callback does nothing.
            QPointer<QLabel> error = revealError_;
            menu->addAction(QCoreApplication::translate("Tolvane", "Hiện thư mục trong trình quản lý tệp"),
                            [folder, error] {
                                // A success also hides the message left by an earlier failure.
                                revealInFileManager(folder, [error](bool shown) {
                                    if (error) error->setVisible(!shown);
                                });
                            })
                ->setObjectName("revealFolder");
        }
        menu->addSeparator();
        const std::vector<DevServer> siblings = DevServersModel::sessionOrphans(servers, t);
        // The list includes the target itself, so two is the least at which this entry does more
        // than the plain stop below. A list that is not empty also proves that t.origin is set,
        // which the entry's text dereferences.
        if (siblings.size() >= 2) {
            menu->addAction(
                    QCoreApplication::translate("Tolvane", "Dừng %n mồ côi của %1…", nullptr, int(siblings.size()))
                        .arg(q(t.origin->sessionDescription())),
                    [this, siblings] {
                        monitor_.setPendingConfirmation(
                            std::vector<QuitCandidate>{CandidateBuilder::fromOrphans(siblings, Time::now())});
                    })
                ->setObjectName("stopSession");
        }
        last = menu->addAction(QCoreApplication::translate("Tolvane", "Dừng %1…").arg(q(t.serverKind)));
    } else {
        last = menu->addAction(QCoreApplication::translate("Tolvane", "Dừng %n mục…", nullptr, int(targets.size())));
    }
    last->setObjectName("stopTargets");
    // Reached with no targets when none of the ids is in the current list; the entry then stays
    // visible but cannot be chosen.
    last->setEnabled(!targets.empty());
    // Holds the servers as they were when the menu was built, so a reading that arrives while it
    // is open does not change what the entry acts on.
    connect(last, &QAction::triggered, this, [this, targets] {
        std::vector<QuitCandidate> list;
        const TimePoint now = Time::now();
        for (const DevServer& s : targets) list.push_back(CandidateBuilder::from(s, now));
        monitor_.setPendingConfirmation(std::move(list));
    });
    return menu;
}

} // namespace tolvane
