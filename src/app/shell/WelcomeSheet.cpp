// Texts are read from the Monitor when the sheet is built; the sheet lives
// only while it is shown.
#include "shell/WelcomeSheet.hpp"

#include "base/Format.hpp"
#include "monitor/Monitor.hpp"
#include "services/Settings.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TintedLabel.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>

#include <cmath>

namespace tolvane {

namespace {

// The row's symbol in white on a rounded square of the row's colour.
class SymbolTile final : public QWidget {
  public:
    SymbolTile(std::string_view symbol, const char* colour, QWidget* parent)
        : QWidget(parent), symbol_(symbol), colour_(colour) {
        setFixedSize(28, 28);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Looked up by name at each paint, so the tile keeps no colour of its own that could go
        // stale.
        const QColor c = Theme::colour(colour_);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, c.lighter(115));
        g.setColorAt(1, c);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(rect()), 7, 7);
        // A 14 px symbol at offset 7 is centred in the 28 px tile: 7 + 14 + 7. Changing the tile's
        // size means changing these numbers too.
        p.drawPixmap(7, 7, Symbol::pixmap(symbol_, Qt::white, 14, devicePixelRatioF()));
    }

  private:
    std::string symbol_;
    // Kept as a pointer, not copied: the text must outlive the tile, as the string literals from
    // buildRows() do.
    const char* colour_;
};

// Builds one row: the tile at the top left, the heading and the wrapped body beside it. The labels
// and the tile are children of the row, and the row is a child of `parent`, so the caller has
// nothing to delete.
QWidget* item(std::string_view symbol, const char* colour, const QString& title, const QString& body, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName("welcomeRow");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new SymbolTile(symbol, colour, row), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* heading = new QLabel(title, row);
    QFont bold = heading->font();
    bold.setWeight(QFont::DemiBold);
    heading->setFont(bold);
    auto* text = new TintedLabel(body, Theme::TextStyle::callout, "secondaryText", row);
    text->setObjectName("welcomeRowBody");
    text->setWordWrap(true);
    texts->addWidget(heading);
    texts->addWidget(text);
    // The stretch of 1 gives the texts the width the tile leaves over, and the body wraps within
    // it.
    layout->addLayout(texts, 1);
    // Title and body are joined so that assistive tools can read the row as one item: "A" and "B"
    // become "A. B".
    row->setAccessibleName(title + ". " + body);
    return row;
}

} // namespace

// The divisor is 1024³. 16,642,998,272 bytes are exactly 15.5 GiB and give 16; one byte less gives
// 15.
long long WelcomeSheet::wholeGiB(uint64_t bytes) { return std::llround(double(bytes) / 1073741824.0); }

QString WelcomeSheet::machineText(const HardwareInfo& hardware) {
    return QCoreApplication::translate("Tolvane", "%1, %2 GB RAM. Ngưỡng cảnh báo đã chỉnh theo máy này.")
        .arg(QString::fromStdString(hardware.modelName))
        .arg(wholeGiB(hardware.ramBytes));
}

// Only the minutes are filled in. The 200 MB is part of the translated text and does not follow a
// changed threshold.
QString WelcomeSheet::watchingText(double idleMinutes) {
    return QCoreApplication::translate("Tolvane", "App gợi ý những mục ít hoạt động trên %1 phút và giữ từ 200 MB "
                                                  "RAM. Có thể chưa có mục phù hợp. Xem trang Bộ nhớ để biết nhóm "
                                                  "nào dùng nhiều RAM.")
        .arg(QString::fromStdString(Format::number(idleMinutes, 0)));
}

// Keeps a reference to the Monitor, which must outlive the sheet. The three build methods return
// layouts without a parent; addLayout() hands them to the column, and the order of the calls is
// the order on screen.
WelcomeSheet::WelcomeSheet(Monitor& monitor, QWidget* parent) : QWidget(parent), monitor_(monitor) {
    setObjectName("welcomeSheetView");
    // The sheet gives it 560 px where the window has room; below this floor the
    // rows' texts would wrap into a narrow column.
    setMinimumWidth(440);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(26, 26, 26, 26);
    column->setSpacing(18);

    column->addLayout(buildHeader());
    column->addLayout(buildRows());
    column->addLayout(buildButtons());
    // Before the dialog's own Escape (which only closes): Escape is "Bỏ qua".
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName("welcomeEscape");
    escape->setContext(Qt::WidgetWithChildrenShortcut); // not a quit sheet's Escape over it
    connect(escape, &QShortcut::activated, this, [this] { leave(false); });
}

// The labels get the sheet as parent at once, since the layout belongs to no widget until the
// constructor adds it.
QLayout* WelcomeSheet::buildHeader() {
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(":/app/tolvane.svg").pixmap(56, 56));
    header->addWidget(icon);
    auto* headTexts = new QVBoxLayout;
    headTexts->setSpacing(2);
    auto* title = new QLabel(QCoreApplication::translate("Tolvane", "Chào mừng đến với Tolvane"), this);
    QFont titleFont = Theme::font(Theme::TextStyle::title);
    titleFont.setBold(true);
    title->setFont(titleFont);
    headTexts->addWidget(title);
    auto* lead = new TintedLabel(
        QCoreApplication::translate(
            "Tolvane", "Theo dõi tài nguyên và gợi ý giảm tải khi chạy agent, Docker, bản build trên Linux."),
        Theme::TextStyle::body, "secondaryText", this);
    lead->setWordWrap(true);
    headTexts->addWidget(lead);
    header->addLayout(headTexts, 1);
    return header;
}

// Rows 1 and 3 are filled from the Monitor at this moment; rows 2 and 4 are fixed texts.
// Thresholds that change while the sheet is open do not alter row 3.
QLayout* WelcomeSheet::buildRows() {
    auto* rows = new QVBoxLayout;
    rows->setSpacing(14);
    rows->addWidget(item("checkmark.seal.fill", "green", QCoreApplication::translate("Tolvane", "Đã nhận diện máy"),
                         machineText(monitor_.hardware()), this));
    rows->addWidget(item(
        "menubar.rectangle", "blue", QCoreApplication::translate("Tolvane", "Biểu tượng nằm ở khay hệ thống"),
        QCoreApplication::translate("Tolvane", "Vòng tròn nhỏ ở khay hệ thống, thường ở một góc màn hình. Bấm vào vòng "
                                               "tròn, chọn \"Mở Tolvane\" để mở cửa sổ này. Desktop không có khay hệ "
                                               "thống: mở Tolvane từ menu ứng dụng, cửa sổ này sẽ hiện lại."),
        this));
    rows->addWidget(item("hourglass", "orange", QCoreApplication::translate("Tolvane", "Đang theo dõi"),
                         watchingText(monitor_.thresholds().idleMinutes), this));
    rows->addWidget(item("hand.raised.fill", "purple", QCoreApplication::translate("Tolvane", "Không bắt bật gì thêm"),
                         QCoreApplication::translate(
                             "Tolvane", "Thông báo, kết nối agent (MCP) và mở cùng máy đều tuỳ chọn trong Cài đặt. App "
                                        "không tự thoát hay xoá gì; mọi lần đóng app đều hỏi bạn trước."),
                         this));
    return rows;
}

QLayout* WelcomeSheet::buildButtons() {
    auto* buttons = new QHBoxLayout;
    auto* skip = new QPushButton(QCoreApplication::translate("Tolvane", "Bỏ qua"), this);
    skip->setObjectName("welcomeSkip");
    auto* memory = new QPushButton(QCoreApplication::translate("Tolvane", "Xem bộ nhớ ngay"), this);
    memory->setObjectName("welcomeMemory");
    // Kept in start_ as well, because fillStart() and changeEvent() need the button later. It must
    // be set before the call of fillStart() below, which uses it without a null test.
    auto* start = start_ = new QPushButton(QCoreApplication::translate("Tolvane", "Bắt đầu"), this);
    start->setObjectName("welcomeStart");
    // A dialog's buttons are auto-default: the focused "Bỏ qua" would take the
    // highlight (and Return) from "Bắt đầu" unless only "Bắt đầu" may be default.
    skip->setAutoDefault(false);
    memory->setAutoDefault(false);
    start->setAutoDefault(true);
    start->setDefault(true);
    // The sheet is not on screen yet; Qt remembers the request and gives the button the focus once
    // the window is shown and active.
    start->setFocus();
    start->setMinimumHeight(32);
    fillStart();
    buttons->addWidget(skip);
    // The stretch keeps "Bỏ qua" at the left edge and pushes the other two buttons to the right.
    buttons->addStretch(1);
    buttons->addWidget(memory);
    buttons->addWidget(start);
    connect(skip, &QPushButton::clicked, this, [this] { leave(false); });
    connect(memory, &QPushButton::clicked, this, [this] { leave(true); });
    // The same as "Bỏ qua": both record the welcome and close the sheet, and the difference is
    // only in how prominent they look. "Xem bộ nhớ ngay" also changes the page.
    connect(start, &QPushButton::clicked, this, [this] { leave(false); });
    return buttons;
}

// A style sheet holds fixed colour values, so it has to be written anew whenever the palette
// changes. The colours come from the sheet's palette, not the button's, which the style sheet may
// affect.
void WelcomeSheet::fillStart() {
    const QColor fill = palette().color(QPalette::Highlight);
    const QColor text = palette().color(QPalette::HighlightedText);
    // HexArgb puts the alpha first, as Qt style sheets expect: opaque red becomes "#ffff0000".
    const auto css = [](const QColor& c) { return c.name(QColor::HexArgb); };
    start_->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: none;"
                                         " border-radius: 6px; padding: 6px 16px; }"
                                         "QPushButton:hover { background-color: %3; }"
                                         "QPushButton:pressed { background-color: %4; }")
                              .arg(css(fill), css(text), css(fill.lighter(110)), css(fill.darker(115))));
}

void WelcomeSheet::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // start_ is still null if a change event arrives before buildButtons() has run. Styling the
    // button sends the sheet itself no palette change, so this does not call itself again.
    if (start_ && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange))
        fillStart();
}

// The way out shared by the buttons and Escape. Lowering the welcome flag may end this sheet, so
// the Monitor is taken into a local reference first and no member is touched afterwards.
void WelcomeSheet::leave(bool toMemory) {
    Monitor& monitor = monitor_;
    monitor.settings().setWelcomed(true);
    monitor.setShowWelcome(false);
    // Comes last, when the sheet has already been told to go, so the page changes beneath it.
    if (toMemory) monitor.setPage(Page::memory);
}

} // namespace tolvane
