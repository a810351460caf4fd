// The compiled-in facts come from CMake (project version, TOLVANE_BUILD_NUMBER,
// TOLVANE_WEBSITE, TOLVANE_COMPANY_PAGE).
#include "widgets/Product.hpp"

#include "widgets/Theme.hpp"
#include "widgets/TintedLabel.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#ifndef TOLVANE_VERSION
#define TOLVANE_VERSION ""
#endif
#ifndef TOLVANE_BUILD
#define TOLVANE_BUILD ""
#endif
#ifndef TOLVANE_WEBSITE
#define TOLVANE_WEBSITE "https://tolvane.example/"
#endif
#ifndef TOLVANE_COMPANY_PAGE
#define TOLVANE_COMPANY_PAGE "https://ferrundel.example/"
#endif

namespace tolvane::Product {

namespace {
// Turns a null or empty C string into nullopt, so that value_or in the getters can put its
// fallback in place; other text is read as UTF-8.
std::optional<QString> nonEmpty(const char* value) {
    if (!value || !*value) return std::nullopt;
    return QString::fromUtf8(value);
}
} // namespace

// Translated at each call, so they follow the language in force.
QString summary() {
    return QCoreApplication::translate(
        "Tolvane", "Trợ lý cho người viết code trên máy Linux ít RAM. Theo dõi RAM, swap, CPU, ổ đĩa và giúp tắt app "
                   "đang chiếm tài nguyên.");
}

QString priceNote() {
    return QCoreApplication::translate("Tolvane",
                                       "Miễn phí 100%. Không quảng cáo, không thu phí ẩn, không cần tài khoản.");
}

QString privacy() {
    return QCoreApplication::translate(
        "Tolvane", "Tolvane chạy hoàn toàn trên máy của bạn. App không thu thập, không gửi dữ liệu đi đâu, không cần "
                   "tài khoản và không cần quyền quản trị.");
}

QUrl website() { return QUrl(QStringLiteral(TOLVANE_WEBSITE)); }
QUrl companyPage() { return QUrl(QStringLiteral(TOLVANE_COMPANY_PAGE)); }
// host() leaves out the scheme and path, which gives a short text to show for the link while the
// full address stays its target.
QString websiteHost() { return website().host(); }
QString companyHost() { return companyPage().host(); }
QString makerName() { return QStringLiteral("Ferrundel"); }
QString defaultCopyright() { return QStringLiteral("© 2025 Ferrundel"); }
QString licenseNote() { return QCoreApplication::translate("Tolvane", "Giấy phép MIT"); }

// Returns a reference to the one record, so writing through it changes what the getters below
// report from then on.
Facts& facts() {
    static Facts compiled{nonEmpty(TOLVANE_VERSION), nonEmpty(TOLVANE_BUILD), std::nullopt, QString()};
    return compiled;
}

QString versionString() { return facts().version.value_or(QStringLiteral("dev")); }
QString buildNumber() { return facts().build.value_or(QStringLiteral("0")); }
QString copyright() { return facts().copyright.value_or(defaultCopyright()); }

// Loads the file anew at each call. A missing name and a file that fails to load both give
// nullopt, so callers need handle only one case.
std::optional<QPixmap> logo() {
    if (facts().logoFile.isEmpty()) return std::nullopt;
    QPixmap pixmap;
    if (!pixmap.load(facts().logoFile)) return std::nullopt;
    return pixmap;
}

// The plain texts are escaped because the result is shown as rich text, where a stray < or & would
// be read as markup. The two-argument arg() fills both places in one pass, so a percent sequence
// in the address is not taken for a placeholder.
QString credits() {
    return summary().toHtmlEscaped() + "<br>" + QCoreApplication::translate("Tolvane", "Miễn phí 100%.") + "<br>" +
           privacy().toHtmlEscaped() + "<br>" +
           QString("<a href=\"%1\">%2</a>").arg(website().toString().toHtmlEscaped(), websiteHost().toHtmlEscaped());
}

// Keeps at most one dialog: a later call raises the one still there. The dialog has no parent and
// deletes itself on close, so a caller must not hold the returned pointer beyond that.
QWidget* openAboutPanel() {
    // QPointer turns null when the dialog is deleted, which is what lets the next call build a new
    // one.
    static QPointer<QDialog> open;
    if (!open) {
        auto* dialog = new QDialog;
        dialog->setObjectName("aboutPanel");
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(QCoreApplication::translate("Tolvane", "Giới thiệu %1").arg("Tolvane"));
        auto* column = new QVBoxLayout(dialog);
        column->setContentsMargins(24, 20, 24, 20);
        column->setSpacing(6);
        auto* icon = new QLabel(dialog);
        icon->setPixmap(QIcon(":/app/tolvane.svg").pixmap(64, 64));
        column->addWidget(icon, 0, Qt::AlignHCenter);
        auto* name = new QLabel("Tolvane", dialog);
        QFont bold = Theme::font(Theme::TextStyle::title3);
        bold.setBold(true);
        name->setFont(bold);
        column->addWidget(name, 0, Qt::AlignHCenter);
        // Read while the dialog is built; one already open keeps the text it was given.
        auto* version = new QLabel(versionString() + " (Build " + buildNumber() + ")", dialog);
        version->setObjectName("aboutPanelVersion");
        version->setFont(Theme::font(Theme::TextStyle::footnote));
        column->addWidget(version, 0, Qt::AlignHCenter);
        // Its colour follows a switch of appearance while the dialog is open.
        auto* text = new TintedLabel(credits(), Theme::TextStyle::body, "secondaryText", dialog);
        text->setObjectName("aboutPanelCredits");
        text->setTextFormat(Qt::RichText);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignHCenter);
        text->setOpenExternalLinks(true);
        text->setFixedWidth(280);
        QFont small = text->font();
        small.setPointSizeF(small.pointSizeF() * 11.0 / 13.0);
        text->setFont(small);
        column->addWidget(text, 0, Qt::AlignHCenter);
        auto* rights = new QLabel(copyright(), dialog);
        rights->setFont(small);
        column->addWidget(rights, 0, Qt::AlignHCenter);
        open = dialog;
    }
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

} // namespace tolvane::Product
