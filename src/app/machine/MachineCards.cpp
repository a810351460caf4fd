// The machine page's wording rules and its card widgets.
#include "machine/MachineCards.hpp"
#include "services/QtText.hpp"

#include "base/Format.hpp"
#include "platform/MachineFeeds.hpp"
#include "widgets/AdaptiveGridLayout.hpp"
#include "widgets/Card.hpp"
#include "widgets/IconApp.hpp"
#include "widgets/Panels.hpp"
#include "widgets/StatusPill.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TintedLabel.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {
// Turns hardware facts, live readings and the chosen profile into the texts and cards of the
// machine page. MachineTexts holds wording that needs no widget; each builder in MachineCards
// makes a card, fills it and returns it. Labels travel as untranslated keys that tx() translates
// when a row is made. An empty optional passed to row() comes out as one shared "could not read"
// text, so a builder that wants other words must pass a value. The cards listen for no changes:
// they show what they were given when built.
QString tx(const char* key) { return QCoreApplication::translate("Tolvane", key); }
} // namespace

namespace MachineTexts {

// The comparison is exact and case-sensitive; any other word, the empty string included, counts as
// unreadable.
QString thermalText(std::string_view thermal) {
    if (thermal == "nominal") return QCoreApplication::translate("Tolvane", "Bình thường");
    if (thermal == "fair") return QCoreApplication::translate("Tolvane", "Hơi nóng");
    if (thermal == "serious") return QCoreApplication::translate("Tolvane", "Nóng, máy có thể giảm tốc");
    if (thermal == "critical") return QCoreApplication::translate("Tolvane", "Rất nóng, hiệu năng có thể bị giới hạn");
    return QCoreApplication::translate("Tolvane", "Không đọc được");
}

QString displayText(const DisplayInfo& d) {
    // Each arg() fills the lowest marker left, so the order of the calls must match %1 to %4. A
    // panel of 2880 by 1800 pixels used at 1440 by 900 gives "2880 x 1800 điểm ảnh, hiển thị như
    // 1440 x 900" in the untranslated text.
    const QString size = QCoreApplication::translate("Tolvane", "%1 x %2 điểm ảnh, hiển thị như %3 x %4")
                             .arg(d.pixelWidth)
                             .arg(d.pixelHeight)
                             .arg(d.width)
                             .arg(d.height);
    // Rounded to a whole number, so 59.94 is shown as 60 Hz. A missing rate gets words of its own,
    // as the size before it is still worth showing.
    const QString rate = d.refreshHz
                             ? QCoreApplication::translate("Tolvane", "%1 Hz").arg(qint64(std::round(*d.refreshHz)))
                             : QCoreApplication::translate("Tolvane", "tần số không đọc được");
    return size + ", " + rate;
}

// The model name decides first, compared in lower case; the chassis type counts only when no name
// matches. The returned views point at string literals, so they stay valid after the call.
std::string_view symbolFor(const std::string& modelName, std::optional<int> chassis) {
    const QString name = q(modelName).toLower();
    if (name.contains("macbook")) return "laptopcomputer";
    if (name.contains("imac")) return "desktopcomputer";
    if (name.contains("mac mini")) return "macmini";
    if (name.contains("mac studio")) return "macstudio";
    if (name.contains("mac pro")) return "macpro.gen3";
    // An unknown chassis and any form other than desktop both end at the laptop symbol below.
    if (chassis && platform::chassisForm(*chassis) == platform::ChassisForm::desktop) return "desktopcomputer";
    return "laptopcomputer";
}

std::optional<int> chassisType() {
    // The firmware's answer can't change while the app runs: read once.
    static const std::optional<int> type = platform::readChassisType();
    return type;
}

// The full version is preferred and the short one steps in when it is absent. Despite their names,
// the two macOS fields supply the version shown after "Linux".
QString heroLine(const HardwareInfo& h) {
    return QStringList{q(h.chip), QString::number(h.ramGB()) + " GB",
                       "Linux " + q(h.macOSFull.value_or(h.macOSVersion))}
        .join(" · ");
}

std::optional<double> diskRatio(const std::optional<Disk>& disk) {
    // Without space beyond the reserve there is no meaningful share: a total of 100 with 100
    // reserved gives nothing, and so does a total of 0. Callers must tell this apart from a ratio
    // of 0.
    if (!disk || disk->total <= disk->reserved) return std::nullopt;
    return std::clamp(disk->fullRatio(), 0.0, 1.0);
}

// A word other than these two is shown as it came, so a new kind of drive still gets a text.
QString mediumText(const std::string& medium) {
    if (medium == "Solid State") return QCoreApplication::translate("Tolvane", "Ổ thể rắn (SSD)");
    if (medium == "Rotational") return QCoreApplication::translate("Tolvane", "Ổ đĩa quay (HDD)");
    return q(medium);
}

QString batteryHealthText(const std::string& health) {
    // The table is built once but holds only keys; the translation happens at each match, so it
    // follows the language in force at the call. The first text of a pair is compared exactly and
    // must stay as the source spells it.
    static const std::pair<const char*, const char*> words[] = {
        {"Good", QT_TRANSLATE_NOOP("Tolvane", "Tốt")},
        {"Overheat", QT_TRANSLATE_NOOP("Tolvane", "Quá nóng")},
        {"Hot", QT_TRANSLATE_NOOP("Tolvane", "Nóng")},
        {"Warm", QT_TRANSLATE_NOOP("Tolvane", "Hơi ấm")},
        {"Cool", QT_TRANSLATE_NOOP("Tolvane", "Hơi mát")},
        {"Cold", QT_TRANSLATE_NOOP("Tolvane", "Quá lạnh")},
        {"Dead", QT_TRANSLATE_NOOP("Tolvane", "Hỏng")},
        {"Over voltage", QT_TRANSLATE_NOOP("Tolvane", "Quá áp")},
        {"Over current", QT_TRANSLATE_NOOP("Tolvane", "Quá dòng")},
        {"Unspecified failure", QT_TRANSLATE_NOOP("Tolvane", "Lỗi không rõ")},
        {"Calibration required", QT_TRANSLATE_NOOP("Tolvane", "Cần hiệu chỉnh")},
        {"Watchdog timer expire", QT_TRANSLATE_NOOP("Tolvane", "Sạc bị ngắt vì quá giờ")},
        {"Safety timer expire", QT_TRANSLATE_NOOP("Tolvane", "Sạc bị ngắt vì quá giờ")},
        {"No battery", QT_TRANSLATE_NOOP("Tolvane", "Không có pin")},
    };
    for (const auto& [value, key] : words)
        if (health == value) return QCoreApplication::translate("Tolvane", key);
    // A word missing from the table is shown untranslated instead of being dropped.
    return q(health);
}

// The profile's own name serves as the translation key; translate() returns the key itself when it
// has no entry for it.
QString profileName(const OptimizationProfile& p) { return QCoreApplication::translate("Tolvane", p.name().c_str()); }

} // namespace MachineTexts

namespace MachineCards {

// A layout aligned to the top is laid out at the height of its size hint,
// which for a label wrapped to more lines than its hint is too short: the
// cards here are always given their height for their width, so they need no
// alignment of their own.
void heightFollowsText(Card* card) { card->layout()->setAlignment(Qt::Alignment()); }

// Lays the label at the left and the value, which takes the spare width, at the right. Only an
// absent value gets the dimmed "could not read" text; an empty string is a value and shows as
// blank.
QWidget* row(const QString& label, const std::optional<QString>& value, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName("machineRow");
    w->setProperty("label", label);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto* l = new TintedLabel(label, Theme::TextStyle::body, "secondaryText", w);
    h->addWidget(l, 0, Qt::AlignTop);
    h->addSpacing(8);
    // Both branches meet in a QLabel pointer, so the settings below hold for the real value and
    // for its substitute.
    QLabel* v = value ? new QLabel(*value, w)
                      : new TintedLabel(QCoreApplication::translate("Tolvane", "Không đọc được"),
                                        Theme::TextStyle::body, "secondaryText", w);
    v->setObjectName("machineRowValue");
    // Values can come from the system's own strings. Without this QLabel would guess the format
    // and could render one that looks like markup as rich text.
    v->setTextFormat(Qt::PlainText);
    v->setWordWrap(true);
    v->setAlignment(Qt::AlignRight | Qt::AlignTop);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    h->addWidget(v, 1);
    return w;
}

namespace {

// A grid card: title with its symbol, then its rows 8 apart.
Card* gridCard(const char* name, const QString& title, std::string_view symbol, QWidget* parent) {
    auto* card = new Card(16, parent);
    card->setObjectName(name);
    card->layout()->setSpacing(8);
    heightFollowsText(card);
    auto* head = new QWidget(card);
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(0, 0, 0, 2);
    h->setSpacing(6);
    auto* icon = new QLabel(head);
    // Drawn for the card's pixel ratio, so that the symbol stays sharp on a high-density screen.
    icon->setPixmap(Symbol::pixmap(symbol, Theme::colour("primaryText"), 16, card->devicePixelRatioF()));
    h->addWidget(icon);
    auto* t = new QLabel(title, head);
    t->setFont(Theme::font(Theme::TextStyle::headline));
    h->addWidget(t, 1);
    card->layout()->addWidget(head);
    return card;
}

// Converts the text and keeps its absence, so that row() can still tell a missing value from an
// empty one.
std::optional<QString> opt(const std::optional<std::string>& s) {
    return s ? std::optional<QString>(q(*s)) : std::nullopt;
}

} // namespace

QWidget* chip(const HardwareInfo& h, QWidget* parent) {
    auto* c = gridCard("machineChipCard", QCoreApplication::translate("Tolvane", "Chip"), "cpu", parent);
    // Takes the label as a key marked by QT_TRANSLATE_NOOP; a label without that mark would not be
    // collected for translation.
    auto add = [&](const char* label, std::optional<QString> v) { c->layout()->addWidget(row(tx(label), v, c)); };
    add(QT_TRANSLATE_NOOP("Tolvane", "Chip"), q(h.chip));
    // translate() puts the total in for %n before the arg() calls fill the other two markers: 8
    // cores, 6 and 2 of each kind, read "8 nhân: 6 hiệu năng, 2 tiết kiệm". Without appleSilicon
    // only the total is given.
    add(QT_TRANSLATE_NOOP("Tolvane", "Nhân CPU"),
        h.appleSilicon
            ? QCoreApplication::translate("Tolvane", "%n nhân: %1 hiệu năng, %2 tiết kiệm", nullptr, h.totalCores)
                  .arg(h.performanceCores)
                  .arg(h.efficiencyCores)
            : QCoreApplication::translate("Tolvane", "%n nhân", nullptr, h.totalCores));
    // Only some ARM boards tell their GPU's cores; a row that could never be read is left out.
    if (h.gpuCores) add(QT_TRANSLATE_NOOP("Tolvane", "Nhân GPU"), QString::number(*h.gpuCores));
    // Unlike the GPU row above, this one stays when the value is missing and says it could not be
    // read.
    add(QT_TRANSLATE_NOOP("Tolvane", "Kiến trúc"), opt(h.architecture));
    // "Linux" is the scanner's stand-in when the firmware names no model: nothing to show.
    if (h.model != "Linux") add(QT_TRANSLATE_NOOP("Tolvane", "Mã model"), q(h.model));
    return c;
}

QWidget* disk(const HardwareInfo& h, const std::optional<MacLive>& live, QWidget* parent) {
    auto* c = gridCard("machineDiskCard", QCoreApplication::translate("Tolvane", "Ổ đĩa"), "internaldrive", parent);
    auto add = [&](const char* label, std::optional<QString> v) { c->layout()->addWidget(row(tx(label), v, c)); };
    // diskBytes and diskFormat are not optionals: here 0 and the empty string stand for unreadable
    // and are turned into an absent value for row().
    add(QT_TRANSLATE_NOOP("Tolvane", "Dung lượng"),
        h.diskBytes ? std::optional<QString>(q(Format::bytes(h.diskBytes, 0))) : std::nullopt);
    // No live reading yet and a reading without a free size look the same here; testing live first
    // also guards the dereference.
    add(QT_TRANSLATE_NOOP("Tolvane", "Còn trống"),
        live && live->diskFree ? std::optional<QString>(q(Format::bytes(*live->diskFree, 1))) : std::nullopt);
    add(QT_TRANSLATE_NOOP("Tolvane", "Định dạng"),
        h.diskFormat.empty() ? std::nullopt : std::optional<QString>(q(h.diskFormat)));
    add(QT_TRANSLATE_NOOP("Tolvane", "Vị trí"), h.diskInternal ? QCoreApplication::translate("Tolvane", "Ổ trong")
                                                               : QCoreApplication::translate("Tolvane", "Ổ ngoài"));
    // Model and medium are each left out when missing, so the comma appears only between two known
    // parts. With neither, the row says it could not be read.
    QStringList drive;
    if (h.diskModel) drive << q(*h.diskModel);
    if (h.diskMedium) drive << MachineTexts::mediumText(*h.diskMedium);
    add(QT_TRANSLATE_NOOP("Tolvane", "Ổ"), drive.isEmpty() ? std::nullopt : std::optional<QString>(drive.join(", ")));
    // Unknown support counts as none, so the note appears only when the drive is known to have it.
    if (h.smartCapable.value_or(false)) {
        auto* note =
            new TintedLabel(QCoreApplication::translate(
                                "Tolvane", "SMART: ổ có hỗ trợ. Tình trạng cần công cụ khác để đọc, app không đọc."),
                            Theme::TextStyle::callout, "secondaryText", c);
        note->setObjectName("machineSmartNote");
        note->setWordWrap(true);
        c->layout()->addWidget(note);
    }
    return c;
}

QWidget* battery(const BatteryInfo& b, QWidget* parent) {
    auto* c =
        gridCard("machineBatteryCard", QCoreApplication::translate("Tolvane", "Pin"), "battery.100percent", parent);
    auto add = [&](const char* label, std::optional<QString> v) { c->layout()->addWidget(row(tx(label), v, c)); };
    add(QT_TRANSLATE_NOOP("Tolvane", "Tình trạng"),
        b.health ? std::optional<QString>(MachineTexts::batteryHealthText(*b.health)) : std::nullopt);
    // A count of 300 with a design of 1000 reads "300 / 1000 lần theo thiết kế"; without the
    // design figure it is just "300". Without a count the row is unreadable even if the design
    // figure is known.
    std::optional<QString> cycles;
    if (b.cycleCount)
        cycles = b.designCycles ? QCoreApplication::translate("Tolvane", "%1 / %2 lần theo thiết kế")
                                      .arg(*b.cycleCount)
                                      .arg(*b.designCycles)
                                : QString::number(*b.cycleCount);
    add(QT_TRANSLATE_NOOP("Tolvane", "Số lần sạc"), cycles);
    std::optional<QString> capacity;
    // A percentage of 90 with 4500 of 5000 reads "90% so với thiết kế (4500 / 5000 mAh)". The
    // value_or(0) calls avoid reading an empty optional should either capacity be missing.
    if (auto p = b.capacityPercent())
        capacity = QCoreApplication::translate("Tolvane", "%1% so với thiết kế (%2 / %3 mAh)")
                       .arg(*p)
                       .arg(b.fullChargeCapacity.value_or(0))
                       .arg(b.designCapacity.value_or(0));
    add(QT_TRANSLATE_NOOP("Tolvane", "Dung lượng tối đa"), capacity);
    add(QT_TRANSLATE_NOOP("Tolvane", "Mức pin"),
        b.chargePercent ? std::optional<QString>(QString::number(*b.chargePercent) + "%") : std::nullopt);
    // Three states: the outer test asks whether the answer is known, the dereferenced one what it
    // is. Testing only the optional would turn a known "no" into "yes". The power source below
    // works the same way.
    add(QT_TRANSLATE_NOOP("Tolvane", "Đang sạc"),
        b.isCharging ? std::optional<QString>(*b.isCharging ? QCoreApplication::translate("Tolvane", "Có")
                                                            : QCoreApplication::translate("Tolvane", "Không"))
                     : std::nullopt);
    add(QT_TRANSLATE_NOOP("Tolvane", "Nguồn điện"),
        b.onAC ? std::optional<QString>(*b.onAC ? QCoreApplication::translate("Tolvane", "Bộ sạc")
                                                : QCoreApplication::translate("Tolvane", "Pin"))
               : std::nullopt);
    return c;
}

QWidget* display(const std::optional<MacLive>& live, QWidget* parent) {
    auto* c = gridCard("machineDisplayCard", QCoreApplication::translate("Tolvane", "Màn hình"), "display", parent);
    // Three cases: one row per display, a reading that lists none, and no reading yet.
    if (live && !live->displays.empty()) {
        for (const DisplayInfo& d : live->displays)
            c->layout()->addWidget(row(d.builtIn ? QCoreApplication::translate("Tolvane", "Màn hình tích hợp")
                                                 : QCoreApplication::translate("Tolvane", "Màn hình ngoài"),
                                       MachineTexts::displayText(d), c));
    } else {
        // With a reading but no displays the value is absent and row() says it could not be read;
        // before the first reading the row says that reading is under way.
        c->layout()->addWidget(row(
            QCoreApplication::translate("Tolvane", "Số màn hình"),
            live ? std::nullopt : std::optional<QString>(QCoreApplication::translate("Tolvane", "Đang đọc...")), c));
    }
    return c;
}

QWidget* system(const HardwareInfo& h, const std::optional<MacLive>& live, QWidget* parent) {
    auto* c = gridCard("machineSystemCard", QCoreApplication::translate("Tolvane", "Hệ thống"), "gearshape", parent);
    auto add = [&](const char* label, std::optional<QString> v) { c->layout()->addWidget(row(tx(label), v, c)); };
    QString version = q(h.macOSFull.value_or(h.macOSVersion));
    // The build goes in brackets after the version, and the brackets are left out with it when it
    // is unknown.
    if (h.macOSBuild) version += " (" + q(*h.macOSBuild) + ")";
    add(QT_TRANSLATE_NOOP("Tolvane", "Linux"), version);
    add(QT_TRANSLATE_NOOP("Tolvane", "Đã chạy"),
        live && live->uptime ? std::optional<QString>(q(Format::duration(*live->uptime))) : std::nullopt);
    // The thermal word is a plain string within the reading, so an unknown word is handled by
    // thermalText() and a missing reading by row(); both end in the same wording.
    add(QT_TRANSLATE_NOOP("Tolvane", "Nhiệt"),
        live ? std::optional<QString>(MachineTexts::thermalText(live->thermal)) : std::nullopt);
    add(QT_TRANSLATE_NOOP("Tolvane", "Chế độ Nguồn điện thấp"),
        live ? std::optional<QString>(live->lowPowerMode ? QCoreApplication::translate("Tolvane", "Bật")
                                                         : QCoreApplication::translate("Tolvane", "Tắt"))
             : std::nullopt);
    return c;
}

QWidget* tools(const HardwareInfo& h, QWidget* parent) {
    auto* c =
        gridCard("machineToolsCard", QCoreApplication::translate("Tolvane", "Công cụ phát triển"), "hammer", parent);
    // Overrides the spacing of 8 that gridCard() set.
    c->layout()->setSpacing(12);
    // An absent list means the tools were not read, and the text asks for a rescan; an empty one
    // means the read found none. The absence test must come first, as the second one dereferences.
    if (!h.toolDetails || h.toolDetails->empty()) {
        auto* t = new TintedLabel(
            h.toolDetails
                ? QCoreApplication::translate("Tolvane", "Không thấy Docker, Podman, Android Studio, công cụ build.")
                : QCoreApplication::translate("Tolvane", "Bấm Quét lại để đọc."),
            Theme::TextStyle::body, "secondaryText", c);
        t->setObjectName("machineToolsEmpty");
        t->setWordWrap(true);
        c->layout()->addWidget(t);
        return c;
    }
    auto* grid = new QWidget(c);
    auto* layout = new AdaptiveGridLayout(200, 10, grid);
    for (const ToolInfo& tool : *h.toolDetails) {
        auto* tile = new RoundPanel({"grey", 0.08}, 10, grid);
        tile->setObjectName("machineTool");
        auto* th = new QHBoxLayout(tile);
        th->setContentsMargins(10, 10, 10, 10);
        th->setSpacing(10);
        th->addWidget(new IconApp(q(tool.path), 32, tile));
        auto* col = new QVBoxLayout;
        col->setSpacing(1);
        // Used as a translation key, so a descriptive name can be translated while a product name
        // without an entry comes through unchanged.
        auto* name = new QLabel(QCoreApplication::translate("Tolvane", tool.name.c_str()), tile);
        name->setTextFormat(Qt::PlainText);
        name->setWordWrap(true);
        col->addWidget(name);
        // A tool without a version is still listed, with words saying that it is there but its
        // version is unknown.
        auto* version = new TintedLabel(tool.version ? q(*tool.version)
                                                     : QCoreApplication::translate("Tolvane", "có, không rõ phiên bản"),
                                        Theme::TextStyle::callout, "secondaryText", tile);
        version->setObjectName("machineToolVersion");
        version->setTextFormat(Qt::PlainText);
        version->setWordWrap(true);
        col->addWidget(version);
        th->addLayout(col, 1);
        layout->addWidget(tile);
    }
    c->layout()->addWidget(grid);
    return c;
}

// Builds its card without gridCard(), since the heading here carries pills instead of a symbol;
// the height rule must therefore be applied again by hand.
QWidget* profile(const OptimizationProfile& p, const QColor& accent, QWidget* parent) {
    auto* c = new Card(16, parent);
    c->setObjectName("machineProfileCard");
    heightFollowsText(c);
    c->layout()->setSpacing(12);
    auto* head = new QWidget(c);
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* title = new QLabel(QCoreApplication::translate("Tolvane", "Hồ sơ tối ưu"), head);
    title->setFont(Theme::font(Theme::TextStyle::headline));
    h->addWidget(title);
    h->addWidget(new StatusPill(MachineTexts::profileName(p), accent, head));
    // Every tier but the 8 GB one is marked as experimental. The closing note tests the same tier,
    // so the two conditions must change together.
    if (p.tier != OptimizationProfile::Tier::gb8)
        h->addWidget(
            new StatusPill(QCoreApplication::translate("Tolvane", "thử nghiệm"), Theme::colour("orange"), head));
    // Takes up the spare width, which keeps the title and the pills together at the left.
    h->addStretch(1);
    c->layout()->addWidget(head);
    const Thresholds& t = p.thresholds;
    // Pairs a label key with a finished value, so only the label is translated in the loop below.
    // The freeze rate is kept in MB a minute and divided by 1024 for display: 2048 is shown as 2
    // GB.
    const std::pair<const char*, QString> rows[] = {
        {QT_TRANSLATE_NOOP("Tolvane", "Swap vàng / đỏ"),
         q(Format::number(t.swapYellowGB, 0)) + " / " + q(Format::number(t.swapRedGB, 0)) + " GB"},
        {QT_TRANSLATE_NOOP("Tolvane", "Phiên agent khuyên dưới / báo đỏ"),
         QString("%1 / %2").arg(t.sessionsYellow).arg(t.sessionsRed)},
        {QT_TRANSLATE_NOOP("Tolvane", "Tải CPU 5 phút vàng / đỏ"),
         q(Format::number(t.load5Yellow, 0)) + " / " + q(Format::number(t.load5Red, 0))},
        {QT_TRANSLATE_NOOP("Tolvane", "RAM chừa cho hệ thống"), q(Format::bytes(p.headroomReserve, 1))},
        {QT_TRANSLATE_NOOP("Tolvane", "Báo \"Swap đang rất nặng\" từ"),
         QCoreApplication::translate("Tolvane", "%1 GB mỗi phút")
             .arg(q(Format::number(p.freezeSevereMBPerMin / 1024, 1)))},
        {QT_TRANSLATE_NOOP("Tolvane", "Quét tiến trình khi chạy nền"),
         QCoreApplication::translate("Tolvane", "mỗi %1 giây").arg(qint64(p.backgroundScanSeconds))},
    };
    for (const auto& [label, value] : rows) c->layout()->addWidget(row(tx(label), value, c));
    // Both wordings tell the user that values they set themselves are kept; only the part on where
    // the defaults come from differs by tier.
    auto* note = new TintedLabel(
        p.tier == OptimizationProfile::Tier::gb8
            ? QCoreApplication::translate(
                  "Tolvane", "Mặc định cho máy 8 GB. Giá trị bạn đã tự chỉnh trong Cài đặt được giữ nguyên.")
            : QCoreApplication::translate("Tolvane", "Giá trị cho máy 16 GB và 24 GB trở lên là thử nghiệm (ước tính, "
                                                     "chưa đo). Giá trị bạn đã tự chỉnh trong "
                                                     "Cài đặt được giữ nguyên."),
        Theme::TextStyle::callout, "secondaryText", c);
    note->setWordWrap(true);
    c->layout()->addWidget(note);
    return c;
}

} // namespace MachineCards

} // namespace tolvane
