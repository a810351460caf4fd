// Rows are plain widgets rebuilt from the model's list; the list is small
// (at most seventeen rows), so nothing is recycled.
#include "popover/CommandPaletteView.hpp"

#include "monitor/Monitor.hpp"
#include "widgets/KeyHint.hpp"
#include "widgets/AccentChoice.hpp"
#include "widgets/Panels.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/Theme.hpp"
#include "widgets/Layouts.hpp"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <functional>

namespace tolvane {

namespace {

// Draws the palette as a search field, a scrolling list and a footer of key hints, and turns
// typing, arrow keys and clicks into calls on the model. Each change of query, selection or
// Monitor state ends in refresh(), which stores the listed commands in shown_ and rebuilds the
// rows from them. Row i, shown_[i] and the model's index i thus mean the same command, and the two
// must be replaced together. Return and clicks both go through runSelected(), after which the view
// may no longer exist.
QLabel* symbolLabel(std::string_view name, const QColor& colour, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(Symbol::pixmap(name, colour, size, parent->devicePixelRatioF()));
    // One width for all symbols, so the titles line up below each other.
    label->setFixedWidth(22);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // HexArgb keeps the colour's alpha, which the default name() would drop.
    line->setStyleSheet(QString("color: %1;").arg(Theme::colour("separator").name(QColor::HexArgb)));
    return line;
}

// One command: symbol, title over subtitle, key hint; the whole row takes clicks.
class Row final : public QWidget {
  public:
    Row(const PaletteCommand& command, bool selected, const QColor& accent, std::function<void()> clicked,
        QWidget* parent)
        : QWidget(parent), selected_(selected), accent_(accent), clicked_(std::move(clicked)) {
        setObjectName("paletteRow");
        setProperty("commandId", command.id);
        setProperty("selected", selected);
        setCursor(Qt::PointingHandCursor);
        const QColor white(Qt::white);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 7, 10, 7);
        layout->setSpacing(10);
        layout->addWidget(symbolLabel(command.symbol, selected ? white : accent, 16, this));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* title = new QLabel(command.title, this);
        title->setObjectName("paletteRowTitle");
        auto* subtitle = new QLabel(command.subtitle, this);
        subtitle->setObjectName("paletteRowSubtitle");
        subtitle->setFont(Theme::font(Theme::TextStyle::callout));
        const QString titleColour = selected ? white.name() : Theme::colour("primaryText").name();
        const QString subColour = selected ? white.name() : Theme::colour("secondaryText").name();
        title->setStyleSheet("color: " + titleColour + ";");
        subtitle->setStyleSheet("color: " + subColour + ";");
        texts->addWidget(title);
        texts->addWidget(subtitle);
        // The stretch gives the texts all spare width and pushes the key hint to the right edge.
        layout->addLayout(texts, 1);
        if (command.keys) layout->addWidget(new KeyHint(*command.keys, this));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        // Only the selected row paints a background; its white texts and symbol depend on that
        // accent fill.
        if (!selected_) return;
        QPainter p(this);
        RoundPanel::paint(p, QRectF(rect()), accent_, {}, 8);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Accepted so that the press does not travel on to the parent widgets.
        event->accept();
        // Has to stay the last step: running a command closes the palette and may delete this row,
        // so no member may be read afterwards.
        if (clicked_) clicked_();
    }

  private:
    bool selected_;
    QColor accent_;
    std::function<void()> clicked_;
};

QWidget* footerLabel(std::string_view symbol, const QString& text, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* icon = new QLabel(box);
    icon->setPixmap(Symbol::pixmap(symbol, Theme::colour("secondaryText"), 12, parent->devicePixelRatioF()));
    layout->addWidget(icon);
    layout->addWidget(new QLabel(text, box));
    return box;
}

} // namespace

CommandPaletteView::CommandPaletteView(Monitor& monitor, QWidget* parent)
    : QWidget(parent), monitor_(monitor), model_(monitor) {
    setObjectName("commandPaletteView");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* search = new QWidget(this);
    auto* searchRow = new QHBoxLayout(search);
    searchRow->setContentsMargins(14, 14, 14, 14);
    searchRow->setSpacing(10);
    glass_ = new QLabel(search);
    searchRow->addWidget(glass_);
    field_ = new QLineEdit(search);
    field_->setObjectName("paletteQuery");
    field_->setFrame(false);
    field_->setPlaceholderText(QCoreApplication::translate("Tolvane", "Tìm trang hoặc lệnh"));
    field_->setFont(Theme::font(Theme::TextStyle::title3));
    QPalette clear = field_->palette();
    // A transparent base lets the panel behind show through, so the field has no box of its own.
    clear.setColor(QPalette::Base, Qt::transparent);
    field_->setPalette(clear);
    // The field has the keyboard focus, so the arrows, Return and Escape reach it first; the
    // filter sees them before it does.
    field_->installEventFilter(this);
    searchRow->addWidget(field_, 1);
    searchRow->addWidget(new KeyHint("esc", search));
    column->addWidget(search);
    column->addWidget(divider(this));

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("paletteList");
    // The list grows with its rows up to 320 and scrolls beyond that; the minimum of 120 keeps the
    // palette from collapsing when few or no commands match.
    scroll_->setMaximumHeight(320);
    scroll_->setMinimumHeight(120);
    scroll_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always on, so the rows keep their width while typing makes the list longer or shorter.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->viewport()->setAutoFillBackground(false);
    // Made without a parent because setWidget() below takes ownership. Its layout is set before
    // that call, as QScrollArea requires.
    list_ = new QWidget;
    list_->setAutoFillBackground(false);
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(6, 6, 6, 6);
    rows_->setSpacing(2);
    scroll_->setWidget(list_);
    column->addWidget(scroll_);
    column->addWidget(divider(this));

    auto* footer = new QWidget(this);
    footer_ = footer;
    // Set on the container so that the labels inside inherit it.
    footer->setFont(Theme::font(Theme::TextStyle::callout));
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(14, 8, 14, 8);
    footerRow->setSpacing(14);
    footerRow->addWidget(footerLabel("arrow.up.arrow.down", QCoreApplication::translate("Tolvane", "chọn"), footer));
    footerRow->addWidget(footerLabel("return", QCoreApplication::translate("Tolvane", "chạy"), footer));
    footerRow->addStretch(1);
    footerRow->addWidget(
        new QLabel(QCoreApplication::translate("Tolvane", "Mọi lệnh thoát app vẫn hỏi xác nhận"), footer));
    column->addWidget(footer);

    // The query is set first because that also moves the selection to 0, which refresh() then
    // draws.
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_.setQuery(text);
        refresh();
    });
    // The commands depend on the Monitor's state, such as the advice and the number of sessions,
    // so an open palette is rebuilt on these signals. With `this` as receiver the connections end
    // with the view.
    for (auto signal :
         {&Monitor::systemChanged, &Monitor::processesChanged, &Monitor::levelsChanged, &Monitor::suggestionsChanged})
        connect(&monitor_, signal, this, &CommandPaletteView::refresh);
    // Comes last because it uses glass_, footer_ and rows_. It also fills the list for the first
    // time, through refresh().
    restyle();
}

void CommandPaletteView::restyle() {
    // Colours are resolved here, so a change of appearance redraws them all.
    restyling_ = true;
    glass_->setPixmap(Symbol::pixmap("magnifyingglass", Theme::colour("secondaryText"), 18, devicePixelRatioF()));
    footer_->setStyleSheet(QString("color: %1;").arg(Theme::colour("secondaryText").name()));
    // Hints are found by object name. The one beside the search field lives as long as the view,
    // so it is recoloured here; those in the rows are made anew by refresh().
    for (auto* hint : findChildren<QWidget*>("keyHint"))
        hint->setStyleSheet(QString("color: %1;").arg(Theme::colour("secondaryText").name()));
    refresh();
    restyling_ = false;
}

void CommandPaletteView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The flag keeps a palette change that arrives while colours are being set from starting a
    // second restyle inside the first.
    if (event->type() == QEvent::PaletteChange && !restyling_) restyle();
}

void CommandPaletteView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Waits for the next turn of the event loop, when showing is over. With field_ as context the
    // call is dropped if the field is deleted first.
    QTimer::singleShot(0, field_, [this] { field_->setFocus(Qt::OtherFocusReason); });
}

void CommandPaletteView::refresh() {
    // Taken anew each time and kept, so keys and clicks act on exactly what is drawn, even if the
    // Monitor has changed since.
    shown_ = model_.listed();
    Layouts::clear(rows_);
    if (shown_.empty()) {
        auto* none = new QLabel(QCoreApplication::translate("Tolvane", "Không có lệnh nào khớp"), list_);
        none->setObjectName("paletteEmpty");
        none->setContentsMargins(20, 20, 20, 20);
        none->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        none->setStyleSheet(QString("color: %1;").arg(Theme::colour("secondaryText").name()));
        rows_->addWidget(none);
        // A child added to a parent that is already visible starts hidden, so this label and the
        // rows below are shown explicitly.
        none->show();
    }
    // Read on each rebuild, so a changed accent setting appears with the next refresh.
    const QColor accent = AccentChoices::colour(AccentChoices::current(monitor_.settings()));
    QWidget* selectedRow = nullptr;
    for (size_t i = 0; i < shown_.size(); ++i) {
        // When the list has shrunk below the selected index no row matches: none is highlighted,
        // selectedRow stays null and Return runs nothing.
        const bool selected = int(i) == model_.selected();
        // The click selects its row by index before running, so mouse and keyboard share one path.
        auto* row = new Row(
            shown_[i], selected, accent,
            [this, i] {
                model_.select(int(i));
                runSelected();
            },
            list_);
        rows_->addWidget(row);
        row->show();
        if (selected) selectedRow = row;
    }
    // Takes the leftover height, so a few rows stay together at the top.
    rows_->addStretch(1);
    // Deferred because new rows have no final position until the layout has run. The row is the
    // timer's context, so if another refresh deletes it first, the pointer is never used.
    if (selectedRow)
        QTimer::singleShot(0, selectedRow, [this, selectedRow] { scroll_->ensureWidgetVisible(selectedRow, 0, 6); });
}

void CommandPaletteView::runSelected() {
    // Copied: running closes the palette, which may delete this view.
    const std::vector<PaletteCommand> commands = shown_;
    // The copy carries the same selection and Monitor, so run() does not depend on model_
    // surviving the close.
    CommandPalette model = model_;
    model.run(commands);
}

bool CommandPaletteView::eventFilter(QObject* watched, QEvent* event) {
    // Returning true below swallows the key; other keys fall through to the field as typing.
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
            model_.up();
            refresh();
            return true;
        case Qt::Key_Down:
            // The number of drawn rows is the limit: with 5 rows, Down at index 4 stays at 4.
            model_.down(int(shown_.size()));
            refresh();
            return true;
        case Qt::Key_Return:
        // Key_Enter is the keypad's key, Key_Return the main one.
        case Qt::Key_Enter: runSelected(); return true;
        case Qt::Key_Escape: monitor_.setShowPalette(false); return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tolvane
