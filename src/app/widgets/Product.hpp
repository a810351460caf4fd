// What the product says about itself: its fixed texts (localized once, at
// first use), its two web addresses, its version facts (read at every use,
// with "dev", "0" and a default copyright when absent), the maker's logo
// when one ships, and the small About dialog.
#pragma once

#include <QPixmap>
#include <QString>
#include <QUrl>

#include <optional>

class QWidget;

namespace tolvane::Product {

QString summary();
QString priceNote();
QString privacy();
QUrl website();
QUrl companyPage();
QString websiteHost();
QString companyHost();
QString makerName(); // shown verbatim
QString defaultCopyright();
QString licenseNote();

// Where the version facts come from: the values compiled in. Tests replace them.
struct Facts {
    std::optional<QString> version;
    std::optional<QString> build;
    std::optional<QString> copyright;
    QString logoFile; // empty: no logo ships
};
Facts& facts();

QString versionString(); // "dev" when unknown
QString buildNumber();   // "0" when unknown
QString copyright();     // defaultCopyright() when unknown
std::optional<QPixmap> logo();

// The About dialog's credits as rich text: summary, "Miễn phí 100%.", privacy,
// each followed by a line break, then the web page's host as a link.
QString credits();
// Opens (or raises) the About dialog and brings the application to the front.
QWidget* openAboutPanel();

} // namespace tolvane::Product
