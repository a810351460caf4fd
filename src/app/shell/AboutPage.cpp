// Cards are built from small helpers: a safety line (green check, text) and
// a fact line (label column 160 wide, selectable value).
#include "shell/AboutPage.hpp"
#include "machine/MachineSummaryRow.hpp"

#include "monitor/Monitor.hpp"
#include "widgets/Product.hpp"
#include "widgets/Card.hpp"
#include "widgets/PageContainer.hpp"
#include "widgets/StatusPill.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TintedLabel.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace tolvane {

namespace {

// Builds the About page once, in the constructor, as a column of sections: header, machine row,
// four cards and footer. Small factory functions make the repeated parts and parent them to the
// widget they are given, so Qt's object tree owns them. Labels and buttons that bake a theme
// colour into a pixmap, icon or HTML fetch that colour again on a palette change. The Monitor is
// held by reference in the welcome button's handler and is also passed to the machine row, so it
// has to outlive the page.
QString t(const char* key) { return QCoreApplication::translate("Tolvane", key); }

// Qt reports a change of the widget's own palette and a change of the application's default
// palette as two event types. Either may be the sign of a new appearance, so both count.
bool isPaletteChange(const QEvent* event) {
    return event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange;
}

// A symbol in a named colour of the theme, drawn again when the appearance
// changes.
class SymbolLabel final : public QLabel {
  public:
    // The symbol is kept as a view and the colour name as a bare pointer, with no copy of the
    // characters. Callers must pass text that outlives the label, as string literals do.
    SymbolLabel(std::string_view symbol, const char* colourName, int size, QWidget* parent)
        : QLabel(parent), symbol_(symbol), colourName_(colourName), size_(size) {
        // The first drawing is done here, because the label would otherwise stay empty until a
        // palette event happened to arrive.
        refresh();
    }

  protected:
    void changeEvent(QEvent* event) override {
        // QLabel handles the event first, so its own state is up to date before the symbol is
        // drawn again.
        QLabel::changeEvent(event);
        if (isPaletteChange(event)) refresh();
    }

  private:
    // A pixmap has its colour fixed in its pixels, so the palette alone cannot recolour it. The
    // colour is looked up by name on each call, and the label's pixel ratio is passed along for
    // the screen's density.
    void refresh() { setPixmap(Symbol::pixmap(symbol_, Theme::colour(colourName_), size_, devicePixelRatioF())); }
    std::string_view symbol_;
    const char* colourName_;
    int size_;
};

// A push button whose icon follows the appearance in the same way as SymbolLabel. The text needs
// no such care, since the style draws it from the palette.
class SymbolButton final : public QPushButton {
  public:
    SymbolButton(const QString& text, std::string_view symbol, QWidget* parent)
        : QPushButton(text, parent), symbol_(symbol) {
        refresh();
    }

  protected:
    void changeEvent(QEvent* event) override {
        QPushButton::changeEvent(event);
        if (isPaletteChange(event)) refresh();
    }

  private:
    // The icon is replaced as a whole, because the primary text colour is passed in when the icon
    // is made.
    void refresh() { setIcon(Symbol::icon(symbol_, Theme::colour("primaryText"), 16)); }
    std::string_view symbol_;
};

// The object name identifies the button to lookups such as findChild. The parent owns the button,
// so callers only lay it out and connect it.
QPushButton* actionButton(const QString& text, std::string_view symbol, const char* name, QWidget* parent) {
    auto* b = new SymbolButton(text, symbol, parent);
    b->setObjectName(name);
    return b;
}

// Makes a card whose first layout item is the heading row. Callers append their content to the
// returned card's layout, which puts it below the heading in the order of the calls.
Card* card(const QString& title, std::string_view symbol, const char* name, QWidget* parent) {
    auto* box = new Card(16, parent);
    box->setObjectName(name);
    box->layout()->setSpacing(10);
    auto* head = new QWidget(box);
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new SymbolLabel(symbol, "primaryText", 16, head));
    auto* label = new QLabel(title, head);
    label->setFont(Theme::font(Theme::TextStyle::headline));
    // The title takes all the spare width, which keeps the symbol at the left edge with the text
    // right beside it.
    row->addWidget(label, 1);
    box->layout()->addWidget(head);
    return box;
}

// Body text in the secondary colour. Wrapping lets long translated sentences grow downwards
// instead of forcing the card wider.
TintedLabel* secondary(const QString& text, QWidget* parent) {
    auto* label = new TintedLabel(text, Theme::TextStyle::body, "secondaryText", parent);
    label->setWordWrap(true);
    return label;
}

QWidget* safetyLine(const QString& text, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Top alignment keeps the check mark beside the first line when the text wraps; without it the
    // mark would sit halfway down the paragraph.
    row->addWidget(new SymbolLabel("checkmark", "green", 14, line), 0, Qt::AlignTop);
    row->addWidget(secondary(text, line), 1);
    return line;
}

QWidget* factLine(const QString& label, const QString& value, QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName("aboutFact");
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    auto* name = new TintedLabel(label, Theme::TextStyle::callout, "secondaryText", line);
    // Each fact is a separate widget with its own layout, so nothing else lines the values up. The
    // fixed width makes them all start at the same x position.
    name->setFixedWidth(160);
    // When the value wraps over several lines, the label stays level with the first of them.
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(name);
    auto* shown = new QLabel(value, line);
    shown->setObjectName("aboutFactValue");
    shown->setFont(Theme::font(Theme::TextStyle::callout));
    // Lets the user mark and copy a value with the mouse or the keyboard; a plain QLabel allows
    // neither.
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    shown->setWordWrap(true);
    row->addWidget(shown, 1);
    return line;
}

// A text link drawn in the appearance's blue: the palette's own link colour is
// a dark blue that disappears on the dark background.
class LinkLabel final : public QLabel {
  public:
    LinkLabel(const QString& text, const QUrl& url, QWidget* parent) : QLabel(parent), text_(text), url_(url) {
        // Rich text is set explicitly, so the label does not rely on Qt guessing the format from
        // the content.
        setTextFormat(Qt::RichText);
        // QLabel then opens a clicked link itself, in the desktop's handler, and does not emit
        // linkActivated. That is why no signal is connected for it.
        setOpenExternalLinks(true);
        refresh();
    }

  protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (isPaletteChange(event)) refresh();
    }

  private:
    void refresh() {
        // Both the address and the text are escaped, as they are placed inside markup. The three
        // values go in through one arg() call, which replaces all markers in a single pass. With
        // chained calls a "%2F" inside the address would be taken for the marker %2.
        const QString html =
            QString("<a href=\"%1\" style=\"color:%2;\">%3</a>")
                .arg(url_.toString().toHtmlEscaped(), Theme::colour("blue").name(), text_.toHtmlEscaped());
        // The HTML is set only if it differs, so a palette event that leaves the blue unchanged
        // causes no new layout. text() returns the HTML here, not the plain text_.
        if (html != this->text()) setText(html);
    }

    // The plain text is kept because the label itself holds only the finished HTML, and a new
    // colour means building that HTML again.
    QString text_;
    QUrl url_;
};

QLabel* link(const QString& text, const QUrl& url, QWidget* parent) { return new LinkLabel(text, url, parent); }

// "Tol" in the text colour, "vane" in the secondary one. Rich text takes no
// alpha from QColor::name(), so the secondary colour is laid over the window
// background here, and again whenever the appearance changes.
class Wordmark final : public QLabel {
  public:
    explicit Wordmark(QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::RichText);
        refresh();
    }

  protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (isPaletteChange(event)) refresh();
    }

  private:
    void refresh() {
        const QColor top = Theme::colour("secondaryText");
        const QColor under = Theme::colour("windowBackground");
        // The colour is mixed per channel as top * a + under * (1 - a). With an alpha of 0.6, a
        // top value of 0 over a background of 1 gives 0.4. The result is opaque, so name() loses
        // nothing.
        const double a = top.alphaF();
        const QColor shown = QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
                                              float(top.greenF() * a + under.greenF() * (1 - a)),
                                              float(top.blueF() * a + under.blueF() * (1 - a)));
        const QString html = QString("<span style=\"font-size:34px; font-weight:900;\">Tol</span>"
                                     "<span style=\"font-size:30px; color:%1;\">vane</span>")
                                 .arg(shown.name());
        // As in LinkLabel, unchanged HTML is not set again.
        if (html != text()) setText(html);
    }
};

// The row is created without a parent and is adopted when the header's layout adds it. The widgets
// in it belong to the header from the start. The stretches at both ends centre the pair.
QHBoxLayout* versionRow(QWidget* header) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    auto* version = new TintedLabel(QCoreApplication::translate("Tolvane", "Phiên bản %1 (build %2)")
                                        .arg(Product::versionString(), Product::buildNumber()),
                                    Theme::TextStyle::callout, "secondaryText", header);
    version->setObjectName("aboutVersion");
    row->addWidget(version);
    row->addWidget(
        new StatusPill(QCoreApplication::translate("Tolvane", "Miễn phí 100%"), Theme::colour("green"), header));
    row->addStretch(1);
    return row;
}

QHBoxLayout* summaryRow(QWidget* header) {
    auto* summary = new TintedLabel(Product::summary(), Theme::TextStyle::title3, "secondaryText", header);
    summary->setObjectName("aboutSummary");
    summary->setAlignment(Qt::AlignHCenter);
    summary->setWordWrap(true);
    summary->setMaximumWidth(520);
    // Centred by stretches, not by an alignment flag: an aligned item gets its
    // narrower size-hint width while the column reserves the height of the
    // full width, which cut the wrapped text off after two lines.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // The weight of 100 against 1 on each side gives the text nearly all the width until it
    // reaches its maximum. In a row 600 wide its share would be about 588; it is capped at 520,
    // and the stretches split the remaining 80 into 40 each, leaving spacing aside.
    row->addWidget(summary, 100);
    row->addStretch(1);
    return row;
}

QHBoxLayout* actionRow(Monitor& monitor, QWidget* header) {
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    actions->setContentsMargins(0, 4, 0, 0);
    actions->addStretch(1);
    auto* web = actionButton(Product::websiteHost(), "arrow.down.circle", "aboutWebsite", header);
    web->setDefault(true);
    // The button is also the connection's context object, so the handler is dropped together with
    // it.
    QObject::connect(web, &QPushButton::clicked, web, [] { QDesktopServices::openUrl(Product::website()); });
    auto* panel = actionButton(QCoreApplication::translate("Tolvane", "Bảng giới thiệu"), "info.circle",
                               "aboutPanelButton", header);
    QObject::connect(panel, &QPushButton::clicked, panel, [] { Product::openAboutPanel(); });
    auto* welcome =
        actionButton(QCoreApplication::translate("Tolvane", "Xem lại hướng dẫn"), "hand.wave", "aboutWelcome", header);
    // The click only sets the Monitor's flag; this page does not create the welcome sheet itself.
    // The reference captured here must stay valid for as long as the button exists.
    QObject::connect(welcome, &QPushButton::clicked, welcome, [&monitor] { monitor.setShowWelcome(true); });
    actions->addWidget(web);
    actions->addWidget(panel);
    actions->addWidget(welcome);
    actions->addStretch(1);
    return actions;
}

QWidget* header(Monitor& monitor) {
    auto* header = new QWidget;
    header->setObjectName("aboutHeader");
    auto* head = new QVBoxLayout(header);
    head->setContentsMargins(0, 10, 0, 10);
    head->setSpacing(14);
    auto* icon = new QLabel(header);
    icon->setPixmap(QIcon(":/app/tolvane.svg").pixmap(112, 112));
    auto* shadow = new QGraphicsDropShadowEffect(icon);
    // An alpha of 64 out of 255 makes the black shadow about a quarter opaque.
    shadow->setColor(QColor(0, 0, 0, 64));
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 4);
    // The icon label takes ownership of the effect, and a widget holds one graphics effect at a
    // time, so setting another would delete this one.
    icon->setGraphicsEffect(shadow);
    head->addWidget(icon, 0, Qt::AlignHCenter);
    auto* wordmark = new Wordmark(header);
    wordmark->setObjectName("aboutWordmark");
    head->addWidget(wordmark, 0, Qt::AlignHCenter);
    auto* tagline = new TintedLabel(QCoreApplication::translate("Tolvane", "Viết code thoải mái trên máy ít RAM"),
                                    Theme::TextStyle::callout, "secondaryText", header);
    tagline->setObjectName("aboutTagline");
    // font() gives read-only access, so a copy is made italic and set back. This keeps the callout
    // size and weight that the label already has.
    QFont italic = tagline->font();
    italic.setItalic(true);
    tagline->setFont(italic);
    head->addWidget(tagline, 0, Qt::AlignHCenter);
    head->addLayout(versionRow(header));
    head->addLayout(summaryRow(header));
    head->addLayout(actionRow(monitor, header));
    return header;
}

QWidget* priceCard(QWidget* parent) {
    auto* price = card(QCoreApplication::translate("Tolvane", "Miễn phí 100%"), "gift", "aboutPrice", parent);
    price->layout()->addWidget(secondary(Product::priceNote(), price));
    price->layout()->addWidget(secondary(
        QCoreApplication::translate("Tolvane", "Tải bản mới nhất tại %1.").arg(Product::websiteHost()), price));
    return price;
}

QWidget* privacyCard(QWidget* parent) {
    auto* privacy =
        card(QCoreApplication::translate("Tolvane", "Quyền riêng tư"), "lock.shield", "aboutPrivacy", parent);
    privacy->layout()->addWidget(secondary(Product::privacy(), privacy));
    return privacy;
}

QWidget* safetyCard(QWidget* parent) {
    auto* safety = card(QCoreApplication::translate("Tolvane", "An toàn"), "checkmark.shield", "aboutSafety", parent);
    // QT_TRANSLATE_NOOP only marks a string for the translation tools and yields it unchanged. The
    // lookup happens in t(), so the context named here must be the same "Tolvane" that t() uses,
    // or the text stays untranslated.
    for (const char* line :
         {QT_TRANSLATE_NOOP("Tolvane", "Không tự tắt, không tự xoá. Mọi lần thoát app đều cần bạn xác nhận."),
          QT_TRANSLATE_NOOP("Tolvane", "App có giao diện nhận yêu cầu đóng cửa sổ; tiến trình nền nhận tín hiệu dừng. "
                                       "Hãy lưu việc trước."),
          QT_TRANSLATE_NOOP("Tolvane", "Không cho thoát giao diện desktop, phiên đăng nhập và app Claude từ Tolvane."),
          QT_TRANSLATE_NOOP("Tolvane",
                            "Kết quả đóng app, dừng tiến trình, cài/gỡ MCP và nhả chỗ việc nặng được ghi vào "
                            "Nhật ký.")})
        safety->layout()->addWidget(safetyLine(t(line), safety));
    return safety;
}

QWidget* factsCard(QWidget* parent) {
    auto* facts = card(QCoreApplication::translate("Tolvane", "Thông tin"), "doc.text", "aboutFacts", parent);
    auto* factLines = facts->layout();
    factLines->addWidget(
        factLine(QCoreApplication::translate("Tolvane", "Nhà phát triển"), Product::makerName(), facts));
    factLines->addWidget(factLine(QCoreApplication::translate("Tolvane", "Giá"),
                                  QCoreApplication::translate("Tolvane", "Miễn phí 100%"), facts));
    factLines->addWidget(factLine(QCoreApplication::translate("Tolvane", "Tải về"), Product::websiteHost(), facts));
    factLines->addWidget(factLine(QCoreApplication::translate("Tolvane", "Bản quyền"), Product::copyright(), facts));
    factLines->addWidget(
        factLine(QCoreApplication::translate("Tolvane", "Giấy phép mã nguồn"), Product::licenseNote(), facts));
    factLines->addWidget(factLine(QCoreApplication::translate("Tolvane", "Yêu cầu"),
                                  QCoreApplication::translate("Tolvane", "Linux có Qt 6.4 trở lên, x86-64 hoặc ARM64"),
                                  facts));
    factLines->addWidget(factLine(
        QCoreApplication::translate("Tolvane", "Thư viện bên thứ ba"),
        QCoreApplication::translate("Tolvane", "Qt 6 (LGPLv3), nlohmann-json, toml++, Bootstrap Icons."), facts));
    auto* qtLicence = new QPushButton(QCoreApplication::translate("Tolvane", "Giấy phép Qt"), facts);
    qtLicence->setObjectName("aboutQtLicence");
    qtLicence->setFlat(true);
    QObject::connect(qtLicence, &QPushButton::clicked, qtLicence, [] { QApplication::aboutQt(); });
    // The left alignment keeps the button at its natural width; without it the column would
    // stretch it across the card.
    factLines->addWidget(qtLicence, 0, Qt::AlignLeft);
    return facts;
}

QWidget* footer() {
    auto* footer = new QWidget;
    footer->setObjectName("aboutFooter");
    auto* foot = new QVBoxLayout(footer);
    foot->setContentsMargins(0, 8, 0, 0);
    foot->setSpacing(8);
    foot->addWidget(new TintedLabel(QCoreApplication::translate("Tolvane", "Một sản phẩm của"),
                                    Theme::TextStyle::callout, "secondaryText", footer),
                    0, Qt::AlignHCenter);
    // The logo is optional. Without one, the maker's name is shown as a text link, so the footer
    // names the maker in either case.
    if (const auto logo = Product::logo()) {
        auto* mark = new QLabel(footer);
        mark->setObjectName("aboutLogo");
        // Only the height is set; the width follows from the picture's proportions.
        mark->setPixmap(logo->scaledToHeight(56, Qt::SmoothTransformation));
        mark->setStyleSheet("background: black; border-radius: 12px; padding: 10px;");
        mark->setToolTip(Product::companyHost());
        // A label with only a picture has no text for a screen reader to speak, so the maker and
        // host are given as its accessible name.
        mark->setAccessibleName(Product::makerName() + QCoreApplication::translate("Tolvane", ", mở ") +
                                Product::companyHost());
        mark->setCursor(Qt::PointingHandCursor);
        foot->addWidget(mark, 0, Qt::AlignHCenter);
    } else {
        auto* maker = link(Product::makerName(), Product::companyPage(), footer);
        maker->setObjectName("aboutMakerLink");
        maker->setFont(Theme::font(Theme::TextStyle::headline));
        foot->addWidget(maker, 0, Qt::AlignHCenter);
    }
    auto* rights = new TintedLabel(Product::copyright(), Theme::TextStyle::callout, "secondaryText", footer);
    rights->setObjectName("aboutCopyright");
    foot->addWidget(rights, 0, Qt::AlignHCenter);
    return footer;
}

} // namespace

// Sections are added in reading order, from header to footer. The outer layout has no margins, so
// the container fills the whole page and any spacing around the sections is left to it.
AboutPage::AboutPage(Monitor& monitor, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new PageContainer(this);
    outer->addWidget(page);
    page->addSection(header(monitor));
    page->addSection(new MachineSummaryRow(monitor));
    page->addSection(priceCard(this));
    page->addSection(privacyCard(this));
    page->addSection(safetyCard(this));
    page->addSection(factsCard(this));
    page->addSection(footer());
}

} // namespace tolvane
