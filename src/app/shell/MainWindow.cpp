// The window is one QMainWindow: a splitter of the sidebar column and the
// detail, the palette layer over the whole central widget laid out by hand on
// every resize, and the result card's layer over the detail. The welcome, the quit confirmation and the force-quit
// question are sheets over the whole window, their panels centred on the detail beside the sidebar.
#include "shell/MainWindow.hpp"

#include "widgets/Product.hpp"

#include "monitor/Advice.hpp"
#include "services/Inbox.hpp"
#include "widgets/AccentChoice.hpp"
#include "widgets/AppAppearance.hpp"
#include "shell/ForceQuitDialog.hpp"
#include "shell/PageTable.hpp"
#include "shell/ResultCardLayer.hpp"
#include "shell/SettingsMenuItem.hpp"
#include "widgets/Sheet.hpp"
#include "widgets/ThemedRoot.hpp"
#include "widgets/VisibilityTracker.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/Theme.hpp"

#include <algorithm>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tolvane {

namespace {

// The explicit length means the source text need not end in a null byte. The result is both the
// key stored in the sidebar rows and the one selectPageRow compares against, so both sides must
// come from here.
QString raw(Page page) {
    const auto r = Pages::rawValue(page);
    return QString::fromUtf8(r.data(), int(r.size()));
}

// A page without a key gives an empty sequence, which leaves its menu action without a shortcut. A
// key 'k' becomes "Ctrl+K".
QKeySequence shortcutOf(Page page) {
    const auto key = Pages::shortcut(page);
    if (!key) return {};
    return QKeySequence(QStringLiteral("Ctrl+") + QChar(*key).toUpper());
}

// The sheets' veil behind the palette, with the card's shadow; a click on it
// closes the palette.
class Veil final : public QWidget {
  public:
    // placeOverlays tells the veil from the card by this object name, so the two must change
    // together.
    explicit Veil(std::function<void()> clicked, QWidget* parent) : QWidget(parent), clicked_(std::move(clicked)) {
        setObjectName("paletteVeil");
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Theme::colour("sheetBackdrop"));
        // The card is a sibling made after the veil, so it is looked up at paint time rather than
        // kept. Its shadow is painted here because a widget cannot draw outside its own rectangle.
        if (const auto* card = parentWidget()->findChild<QWidget*>("commandPalette", Qt::FindDirectChildrenOnly))
            Sheet::paintShadow(p, card->geometry());
    }
    void mousePressEvent(QMouseEvent* e) override {
        // An accepted press stops here instead of travelling on to the parent widgets.
        e->accept();
        // The callback may end in updatePalette, which hides the layer that owns this veil. An
        // empty callback must be skipped because calling it would throw.
        if (clicked_) clicked_();
    }

  private:
    std::function<void()> clicked_;
};

// A card in the sheets' panel look behind a hosted view.
class Card final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        Sheet::paintPanel(p, rect());
    }
};

// Takes ownership of `content` by reparenting it into the card, which in turn belongs to `parent`.
// The 12 pixel margin keeps the painted panel visible around it. The name matters: Veil finds the
// card by it.
QWidget* cardAround(QWidget* content, QWidget* parent, const char* name) {
    auto* card = new Card(parent);
    card->setObjectName(name);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 12, 12, 12);
    content->setParent(card);
    layout->addWidget(content);
    return card;
}

} // namespace

// The order counts: "a" then "b" gives "a,b", and the same two candidates the other way round
// count as a different request. An empty list gives an empty id.
QString QuitRequest::id() const {
    QStringList ids;
    for (const QuitCandidate& c : items) ids << QString::fromStdString(c.id);
    return ids.join(',');
}

// Builds the widgets first, then connects to the monitor, then applies its present state. The
// update methods use the labels and the list without checks, so buildSidebar has to run before any
// of them.
MainWindow::MainWindow(Monitor& monitor, AppLanguage::Relauncher relaunch, QWidget* parent)
    : QMainWindow(parent), monitor_(monitor), relaunch_(std::move(relaunch)) {
    setObjectName("chinh");
    resize(980, 680);
    setMinimumSize(720, 480);

    central_ = new QWidget(this);
    central_->setObjectName("mainContent");
    auto* row = new QHBoxLayout(central_);
    row->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, central_);
    split->setObjectName("split");
    split->setChildrenCollapsible(false);
    split->addWidget(buildSidebar());
    detail_ = new QWidget(split);
    detail_->setObjectName("detail");
    auto* detailLayout = new QVBoxLayout(detail_);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    split->addWidget(detail_);
    // Extra width goes to the detail when the window grows, while the sidebar keeps its width. The
    // starting sizes 210 and 770 add up to the 980 of the window.
    split->setStretchFactor(1, 1);
    split->setSizes({210, 770});
    split->setHandleWidth(1);
    row->addWidget(split);
    setCentralWidget(central_);
    // Both widgets are watched because dragging the splitter handle resizes the detail while the
    // central widget keeps its size, and the palette is centred on the detail.
    central_->installEventFilter(this);
    detail_->installEventFilter(this);

    buildMenus();
    tracker_ = new VisibilityTracker(
        true, [this](bool visible) { monitor_.reportVisibility("main-window", visible); }, central_);
    themed_ = new ThemedRoot(*this, monitor_.settings(), [this] { rebuild(); });

    connect(&monitor_, &Monitor::pageChanged, this, [this] {
        selectPageRow();
        showPage();
    });
    connect(&monitor_, &Monitor::systemChanged, this, &MainWindow::updateHeader);
    connect(&monitor_, &Monitor::thresholdsChanged, this, &MainWindow::updateHeader);
    connect(&monitor_, &Monitor::levelsChanged, this, &MainWindow::updateHeader);
    connect(&Inbox::shared(), &Inbox::changed, this, &MainWindow::updateBadge);
    connect(&monitor_, &Monitor::showPaletteChanged, this, &MainWindow::updatePalette);
    connect(&monitor_, &Monitor::showWelcomeChanged, this, &MainWindow::updateWelcome);
    connect(&monitor_, &Monitor::pendingConfirmationChanged, this, &MainWindow::updateQuitSheet);
    connect(&monitor_, &Monitor::pendingForceQuitChanged, this, &MainWindow::updateForceQuit);

    // The signals report only later changes, so what the monitor already holds is applied once by
    // hand. A welcome or a confirmation that was pending before the window existed opens here.
    updateHeader();
    updateBadge();
    selectPageRow();
    showPage();
    updatePalette();
    updateWelcome();
    updateQuitSheet();
    updateForceQuit();
    // Last, so that the first card lies over the first page.
    results_ = new ResultCardLayer(monitor_, *detail_, this);
}

MainWindow::~MainWindow() = default;

void MainWindow::present() {
    // A plain show() would leave a minimised window minimised.
    if (isMinimized()) showNormal();
    else show();
    raise();
    activateWindow();
}

// The layer is made last in the constructor, so until then there is no card to return.
QWidget* MainWindow::resultCard() const { return results_ ? results_->card() : nullptr; }

std::function<void()> MainWindow::resultCardClose() const { return results_ ? results_->close() : nullptr; }

// The tests run from the top, so each needs only its lower bound: 85 is green, 84 yellow, 64
// orange, 39 red. A negative score also ends in red.
QString MainWindow::scoreColourName(int score) {
    if (score >= 85) return "green";
    if (score >= 65) return "yellow";
    if (score >= 40) return "orange";
    return "red";
}

void MainWindow::buildMenus() {
    QMenu* app = menuBar()->addMenu("Tolvane");
    app->setObjectName("tolvaneMenu");
    auto* about = app->addAction(QCoreApplication::translate("Tolvane", "Giới thiệu %1").arg("Tolvane"));
    about->setObjectName("aboutAction");
    // Without a role Qt would guess one from the text on macOS and could move the action to the
    // application menu.
    about->setMenuRole(QAction::NoRole);
    connect(about, &QAction::triggered, this, [] { Product::openAboutPanel(); });
    app->addAction(SettingsMenuItem::make(
        monitor_, [this] { present(); }, this));
    app->addSeparator();
    // Without a tray host the window is the only way in: it must offer the
    // popover's way out too, or only a kill ends the app.
    auto* quit = app->addAction(QCoreApplication::translate("Tolvane", "Thoát %1").arg("Tolvane"));
    quit->setObjectName("quitAction");
    quit->setMenuRole(QAction::NoRole);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Queued, so the quit runs from the event loop after the menu has finished handling its own
    // trigger.
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    QMenu* view = menuBar()->addMenu(QCoreApplication::translate("Tolvane", "Xem"));
    view->setObjectName("viewMenu");
    for (const auto& group : Pages::sidebarGroups()) {
        for (Page page : group.pages) {
            // The settings page is left out here because the first menu already has an item for
            // it.
            if (page == Page::settings) continue;
            auto* action = view->addAction(Pages::name(page));
            action->setObjectName("view-" + raw(page));
            action->setShortcut(shortcutOf(page));
            // `page` is captured by value since the loop variable is gone when the action fires.
            // The palette is closed as well, so it does not stay over the page just chosen.
            connect(action, &QAction::triggered, this, [this, page] {
                monitor_.setPage(page);
                monitor_.setShowPalette(false);
            });
        }
    }
    view->addSeparator();
    auto* palette = view->addAction(QCoreApplication::translate("Tolvane", "Bảng lệnh…"));
    palette->setObjectName("paletteAction");
    palette->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    // A toggle: the same shortcut opens and closes the palette. Only the monitor's flag changes
    // here; updatePalette builds or removes the widgets.
    connect(palette, &QAction::triggered, this, [this] { monitor_.setShowPalette(!monitor_.showPalette()); });
    view->addSeparator();
}

// Returns a column without a parent; the splitter takes ownership when it is added. The score
// labels are created before `sidebar_`, so a non-null `sidebar_` means that updateHeader can run.
QWidget* MainWindow::buildSidebar() {
    auto* column = new QWidget;
    column->setObjectName("sidebarColumn");
    column->setMinimumWidth(190);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(column);
    header->setObjectName("sidebarHeader");
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(14, 6, 14, 10);
    headerRow->setSpacing(10);
    auto* icon = new QLabel(header);
    icon->setObjectName("appIcon");
    icon->setPixmap(QIcon(":/app/tolvane.svg").pixmap(34, 34));
    headerRow->addWidget(icon);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    summary_ = new QLabel(header);
    summary_->setObjectName("scoreSummary");
    summary_->setFont(Theme::font(Theme::TextStyle::headline));
    lines->addWidget(summary_);
    auto* scoreRow = new QHBoxLayout;
    scoreRow->setSpacing(5);
    dot_ = new QLabel(header);
    dot_->setObjectName("scoreDot");
    // Eight pixels square, so that the 4 pixel radius set in updateHeader makes it a circle.
    dot_->setFixedSize(8, 8);
    scoreText_ = new QLabel(header);
    scoreText_->setObjectName("scoreText");
    QFont callout = Theme::font(Theme::TextStyle::callout);
    callout.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    scoreText_->setFont(callout);
    // An alert's name ("Áp lực bộ nhớ: nguy hiểm") can be wider than the column.
    scoreText_->setWordWrap(true);
    scoreRow->addWidget(dot_);
    scoreRow->addWidget(scoreText_, 1);
    scoreRow->addStretch();
    lines->addLayout(scoreRow);
    headerRow->addLayout(lines, 1);
    layout->addWidget(header);

    sidebar_ = new QTreeWidget(column);
    sidebar_->setObjectName("sidebar");
    sidebar_->setColumnCount(2);
    sidebar_->setHeaderHidden(true);
    sidebar_->setRootIsDecorated(false);
    sidebar_->setIndentation(0);
    sidebar_->setFrameShape(QFrame::NoFrame);
    // A click on a row leaves the keyboard focus where it was.
    sidebar_->setFocusPolicy(Qt::NoFocus);
    // Stretching the last section would override the fixed width of column 1. Column 0 takes what
    // remains, and the 36 pixels of column 1 hold the badge's minimum of 20 plus its right margin
    // of 4.
    sidebar_->header()->setStretchLastSection(false);
    sidebar_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    sidebar_->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    sidebar_->header()->resizeSection(1, 36);
    // The column's own background shows through the list.
    sidebar_->setAutoFillBackground(false);
    sidebar_->viewport()->setAutoFillBackground(false);
    auto* listBox = new QVBoxLayout;
    listBox->setContentsMargins(8, 0, 8, 8);
    listBox->addWidget(sidebar_);
    layout->addLayout(listBox, 1);
    fillSidebar();
    connect(sidebar_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Changes made by fillSidebar and selectPageRow are not choices of the user. Without this
        // check, clearing the list or following the monitor would feed back into setPage.
        if (updatingSidebar_) return;
        const auto page = item ? Pages::fromRaw(item->data(0, Qt::UserRole).toString().toStdString()) : std::nullopt;
        // An empty selection, or a group title, keeps the page.
        if (page) monitor_.setPage(*page);
        else selectPageRow();
    });
    return column;
}

// Rebuilds every row, because texts, icons and colours are fixed when a row is made. No page row
// is selected afterwards, so a caller must follow up with selectPageRow.
void MainWindow::fillSidebar() {
    updatingSidebar_ = true;
    sidebar_->clear();
    // Clearing the list also disposes of the cell widget holding the badge, so the old pointer
    // must not be used again.
    badge_ = nullptr;
    const QColor symbolColour = AccentChoices::colour(AccentChoices::current(monitor_.settings()));
    QFont groupFont = Theme::font(Theme::TextStyle::caption);
    groupFont.setBold(true);
    for (const auto& group : Pages::sidebarGroups()) {
        auto* title = new QTreeWidgetItem(sidebar_, {group.title()});
        // Enabled but not selectable: the title is drawn normally and never highlighted as a page.
        title->setFlags(Qt::ItemIsEnabled);
        title->setFont(0, groupFont);
        title->setForeground(0, Theme::colour("secondaryText", AppAppearances::inForce()));
        for (Page page : group.pages) {
            auto* item = new QTreeWidgetItem(sidebar_, {Pages::name(page)});
            item->setData(0, Qt::UserRole, raw(page));
            QIcon icon = Symbol::icon(Pages::symbol(page), symbolColour, 16);
            // A second picture for the selected state, white so that it stands out from the row's
            // highlight.
            icon.addPixmap(Symbol::pixmap(Pages::symbol(page), Qt::white, 16, devicePixelRatio()), QIcon::Selected);
            item->setIcon(0, icon);
            // Only the height matters here; the header's resize modes decide the width.
            item->setSizeHint(0, QSize(0, 24));
            const auto hint = Pages::shortcutHint(page);
            item->setToolTip(0, hint ? Pages::name(page) + " (" + *hint + ")" : Pages::name(page));
            if (page == Page::inbox) {
                auto* cell = new QWidget;
                auto* centre = new QHBoxLayout(cell);
                centre->setContentsMargins(0, 0, 4, 0);
                badge_ = new QLabel(cell);
                badge_->setObjectName("inboxBadge");
                badge_->setAlignment(Qt::AlignCenter);
                badge_->setFont(Theme::font(Theme::TextStyle::caption));
                badge_->setMinimumSize(20, 16);
                centre->addWidget(badge_, 0, Qt::AlignRight | Qt::AlignVCenter);
                // The list takes ownership of the cell, which is why it was created without a
                // parent.
                sidebar_->setItemWidget(item, 1, cell);
            }
        }
    }
    updatingSidebar_ = false;
    // The new badge label is blank until the unread count is put into it.
    updateBadge();
}

// Finds the row by the raw page value stored in it. The guard is a plain flag, not a counter, so
// calling this while another method holds the guard would release it early.
void MainWindow::selectPageRow() {
    const QString wanted = raw(monitor_.page());
    updatingSidebar_ = true;
    for (int i = 0; i < sidebar_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = sidebar_->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toString() == wanted) sidebar_->setCurrentItem(item);
    }
    updatingSidebar_ = false;
}

void MainWindow::showPage() {
    // The page before goes at once: nothing a page built outlives it.
    delete page_;
    page_ = PageTable::make(monitor_.page(), monitor_, relaunch_);
    // Reparenting hides a widget, and so the explicit show() below is needed.
    page_->setParent(detail_);
    static_cast<QVBoxLayout*>(detail_->layout())->addWidget(page_);
    page_->show();
    setWindowTitle(Pages::name(monitor_.page()));
    // The new page is stacked above its older siblings, so the result card has to be lifted over
    // it again. During the constructor's first call there is no card layer yet.
    if (results_) results_->raise();
}

void MainWindow::updateHeader() {
    const int score = monitor_.score();
    // The text and the dot follow the verdict, so they never read milder than an alert just filed.
    const int verdictScore = AdviceRules::verdictScore(score, monitor_.levels());
    summary_->setText(AdviceRules::verdict(score, monitor_.levels()));
    const QString band = scoreColourName(verdictScore);
    dot_->setProperty("band", band);
    // A style sheet set again polishes the dot again, even when it is the same.
    const QString dotStyle = QString("background: %1; border-radius: 4px;")
                                 .arg(Theme::colour(band.toStdString(), AppAppearances::inForce()).name());
    // The compared text contains the resolved colour, so both a new band and a new appearance
    // count as a change, while an ordinary reading within the same band does not.
    if (dot_->styleSheet() != dotStyle) dot_->setStyleSheet(dotStyle);
    scoreText_->setText(AdviceRules::verdictCause(score, monitor_.levels()));
}

void MainWindow::updateBadge() {
    // There is no badge until the inbox row has been built.
    if (!badge_) return;
    const size_t unread = Inbox::shared().unread().size();
    // With 3 unread the label reads "3" on the accent colour. With none, both the text and the
    // style are emptied, so no coloured pill remains, though the label keeps its place.
    badge_->setText(unread > 0 ? QString::number(unread) : QString());
    const QColor accent = AccentChoices::colour(AccentChoices::current(monitor_.settings()));
    badge_->setStyleSheet(
        unread > 0 ? QString("background: %1; color: white; border-radius: 8px; padding: 0 5px;").arg(accent.name())
                   : QString());
}

// Brings the layer in line with the monitor's flag, and can be called repeatedly: an open layer is
// kept, a missing one is not closed twice.
void MainWindow::updatePalette() {
    if (!monitor_.showPalette()) {
        // Later: the veil's own click may be what closes it.
        if (paletteLayer_) {
            paletteLayer_->hide();
            paletteLayer_->deleteLater();
            // The guarded pointer would clear itself only once the deletion has really happened.
            // Clearing it now lets the palette be opened again before that.
            paletteLayer_ = nullptr;
        }
        return;
    }
    if (paletteLayer_) return;
    paletteLayer_ = new QWidget(central_);
    paletteLayer_->setObjectName("paletteLayer");
    // The veil is created before the card and so starts out beneath it. Both are direct children
    // of the layer, which is where placeOverlays looks for them, and both are deleted with it.
    new Veil([this] { monitor_.setShowPalette(false); }, paletteLayer_);
    cardAround(PageTable::palette(monitor_), paletteLayer_, "commandPalette");
    // Placed before it is shown, so the card does not first appear at a default position.
    placeOverlays();
    paletteLayer_->show();
    paletteLayer_->raise();
}

void MainWindow::updateWelcome() {
    if (!monitor_.showWelcome()) {
        // Closing emits finished, so the handler below does the clean-up whether the monitor or
        // the user ended the sheet.
        if (welcomeSheet_) welcomeSheet_->close();
        return;
    }
    if (welcomeSheet_) return;
    auto* sheet = new Sheet(this);
    sheet->setObjectName("welcomeSheet");
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setAnchor(detail_);
    sheet->setPreferredWidth(560);
    sheet->setContent(PageTable::welcome(monitor_));
    // The pointer is cleared before the monitor is told. If that change leads straight back into
    // updateWelcome, it finds no sheet and does not close it a second time.
    connect(sheet, &QDialog::finished, this, [this] {
        welcomeSheet_ = nullptr;
        monitor_.setShowWelcome(false);
        updateMenus();
    });
    welcomeSheet_ = sheet;
    sheet->show();
    updateMenus();
}

void MainWindow::updateQuitSheet() {
    const auto& pending = monitor_.pendingConfirmation();
    if (!pending) {
        if (quitSheet_) quitSheet_->close();
        return;
    }
    const QuitRequest request{*pending};
    // The same request announced again keeps the open sheet, along with anything the user has done
    // in it.
    if (quitSheet_ && quitSheetID_ == request.id()) return;
    // A different request replaces the sheet's contents; the pending list stays.
    if (quitSheet_) {
        // Must come before close(): the finished handler would otherwise clear the pending
        // confirmation, and the request that is about to be shown would be lost.
        quitSheet_->disconnect(this);
        quitSheet_->close();
    }
    auto* sheet = new Sheet(this);
    sheet->setObjectName("quitSheet");
    sheet->setProperty("requestId", request.id());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setAnchor(detail_);
    sheet->setContent(PageTable::quitConfirmation(monitor_, request.items));
    // Runs however the sheet ends. The pointer and the id go first, so that a nested
    // updateQuitSheet sees no open sheet when the pending list is cleared.
    connect(sheet, &QDialog::finished, this, [this] {
        quitSheet_ = nullptr;
        quitSheetID_.clear();
        monitor_.setPendingConfirmation(std::nullopt);
        updateMenus();
    });
    quitSheet_ = sheet;
    quitSheetID_ = request.id();
    sheet->show();
    updateMenus();
}

void MainWindow::updateForceQuit() {
    const auto& pending = monitor_.pendingForceQuit();
    if (!pending) {
        // Rejecting emits finished, and the handler below then clears the pointer and enables the
        // menus again.
        if (forceQuitDialog_) forceQuitDialog_->reject();
        return;
    }
    if (forceQuitDialog_) return; // the open dialog keeps its own candidate
    auto* dialog = new ForceQuitDialog(
        *pending, [this](const QuitCandidate& c) { monitor_.forceQuit(c); }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAnchor(detail_);
    connect(dialog, &QDialog::finished, this, [this] {
        forceQuitDialog_ = nullptr;
        monitor_.setPendingForceQuit(std::nullopt);
        updateMenus();
    });
    forceQuitDialog_ = dialog;
    // show() returns at once, so the window carries on and the outcome arrives through the
    // finished handler.
    dialog->show();
    updateMenus();
}

// Reads the three sheet pointers, so a caller has to set or clear its own before calling this.
void MainWindow::updateMenus() {
    // A sheet answers first: the menus and their shortcuts wait until it is gone.
    menuBar()->setEnabled(!welcomeSheet_ && !quitSheet_ && !forceQuitDialog_);
}

// Does nothing while the palette is closed. It runs when the palette opens and on each resize of
// the central widget or the detail.
void MainWindow::placeOverlays() {
    if (paletteLayer_) {
        paletteLayer_->setGeometry(central_->rect());
        for (QWidget* child : paletteLayer_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->objectName() == "paletteVeil") {
                child->setGeometry(paletteLayer_->rect());
                // update() only schedules the painting, so the shadow is drawn after the loop has
                // also placed the card.
                child->update(); // the card's shadow follows the card
            } else {
                // Centred on the page beside the sidebar, as wide as that leaves room for.
                const QRect page(detail_->mapTo(central_, QPoint(0, 0)), detail_->size()); // the layer covers central_
                // At most 560 wide, and 440 even beside a narrow page, unless the layer itself has
                // less room. With a layer of 980 and a page of 770 the width is 560; with 720 and
                // 510 it is 470.
                const int width = std::min({560, paletteLayer_->width() - 40, std::max(440, page.width() - 40)});
                // The card may reach over the sidebar rather than leave the window. With a layer
                // of 720 and a page of 300 starting at 420, the width is 440 and the centred left
                // edge 350, which is pulled back to 260. The inner max keeps the upper bound from
                // falling below 20, as std::clamp requires.
                const int left = std::clamp(page.x() + (page.width() - width) / 2, 20,
                                            std::max(20, paletteLayer_->width() - 20 - width));
                // In a short window the card moves up, then its list shrinks (it scrolls).
                const int room = paletteLayer_->height();
                const int hint = child->sizeHint().height();
                // With a room of 640 and a hint of 400 the top is 70. In a room of 440 it moves up
                // to 30 and the full height still fits. With a hint of 500 it stops at 10 and the
                // height is cut to 420.
                const int top = std::clamp(room - 10 - hint, 10, 70);
                // The minimum size wins over the available room, so in a very short window the
                // card can run past the lower edge.
                const int height = std::max(child->minimumSizeHint().height(), std::min(hint, room - top - 10));
                child->setGeometry(left, top, width, height);
                child->raise();
            }
        }
    }
}

// The check of `sidebar_` covers a palette change that arrives while the window is still being
// built. The page is not rebuilt here, only the list and the header.
void MainWindow::changeEvent(QEvent* event) {
    // Colours resolved while filling follow the new appearance.
    if (event->type() == QEvent::PaletteChange && sidebar_) {
        fillSidebar();
        selectPageRow();
        updateHeader();
    }
    QMainWindow::changeEvent(event);
}

// The event is only observed and still reaches its widget. When the central widget reports its
// resize the detail may still have its old size; the detail's own resize then places the card
// again.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == central_ || watched == detail_) && event->type() == QEvent::Resize) placeOverlays();
    return QMainWindow::eventFilter(watched, event);
}

// Replaces the rows and the page, so anything held only in the old page's widgets is lost. An open
// palette or sheet is left as it is.
void MainWindow::rebuild() {
    fillSidebar();
    selectPageRow();
    showPage();
}

} // namespace tolvane
