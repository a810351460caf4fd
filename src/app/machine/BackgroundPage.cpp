// The background items page: notice card and one section per non-empty scope.
#include "machine/BackgroundPage.hpp"
#include "machine/BackgroundModel.hpp"
#include "services/RevealInFileManager.hpp"

#include "monitor/Monitor.hpp"
#include "machine/BackgroundItemRow.hpp"
#include "widgets/Card.hpp"
#include "widgets/SectionTitle.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/Theme.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QShowEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace tolvane {

// Rebuilds its whole column of sections from the Monitor's list on each change instead of patching
// widgets. Showing the page asks the Monitor to read; its change signal clears reading_ and
// rebuilds at once, while palette changes and the outcome of the settings button go through
// scheduleReload(), which merges requests into one rebuild on a later turn of the event loop.
// reading_ and openFailed_ live in the page, not in the widgets, so they outlast a rebuild and
// decide the placeholder's text and the error line.
BackgroundPage::BackgroundPage(Monitor& monitor, QWidget* parent) : PageContainer(parent), monitor_(monitor) {
    connect(&monitor_, &Monitor::backgroundItemsChanged, this, [this] {
        // Cleared before the rebuild because reload() picks the placeholder from it: from now on
        // an empty list means nothing was found.
        reading_ = false;
        reload();
    });
    reload();
}

void BackgroundPage::changeEvent(QEvent* event) {
    PageContainer::changeEvent(event);
    // The colours are set on each widget when it is built.
    if (event->type() == QEvent::PaletteChange) scheduleReload();
}

// Later, never inside the click of a button the rebuild deletes.
void BackgroundPage::scheduleReload() {
    // One queued rebuild serves all requests made before it runs.
    if (reloadPending_) return;
    reloadPending_ = true;
    // The zero timer fires once control is back in the event loop; with the page as its context it
    // does not fire after the page is gone.
    QTimer::singleShot(0, this, [this] {
        // Cleared first, so a request made during the rebuild queues another one instead of being
        // lost.
        reloadPending_ = false;
        reload();
    });
}

void BackgroundPage::showEvent(QShowEvent* event) {
    PageContainer::showEvent(event);
    // A spontaneous show comes from the window system, such as a minimised window being restored;
    // only a show made by the app itself asks for a new reading.
    if (!event->spontaneous()) monitor_.readBackgroundItems();
}

QStringList BackgroundPage::startupSettingsCommand() {
    // The variable may hold several names separated by colons, so KDE is looked for inside it, not
    // compared with the whole.
    const bool kde = qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains("KDE", Qt::CaseInsensitive);
    if (kde) {
        // findExecutable() gives an empty string for a program it can't find; a KDE session
        // without this one goes on to the GNOME tool below.
        const QString settings = QStandardPaths::findExecutable("systemsettings");
        if (!settings.isEmpty()) return {settings, "kcm_autostart"};
    }
    const QString gnome = QStandardPaths::findExecutable("gnome-session-properties");
    if (!gnome.isEmpty()) return {gnome};
    return {};
}

void BackgroundPage::openStartupSettings(RevealDone done) {
    const QStringList command = startupSettingsCommand();
    // The first entry is the program and mid(1) its arguments: one for the KDE command, none for
    // the GNOME one. A program that fails to start leads to the folder, just as an empty command
    // does.
    if (!command.isEmpty() && QProcess::startDetached(command.front(), command.mid(1))) {
        if (done) done(true);
        return;
    }
    const QString folder = QDir::homePath() + "/.config/autostart";
    // The folder may not exist yet; mkpath() makes it with its parents and also succeeds when it
    // is already there.
    QDir().mkpath(folder);
    revealInFileManager(folder, std::move(done));
}

void BackgroundPage::reload() {
    // takeAt() hands over the layout item, and deleting that leaves its widget alive, so both are
    // deleted. This happens at once, so a handler of a button in these sections must call
    // scheduleReload() instead.
    while (QLayoutItem* item = sections()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    addSection(notice());
    const auto& items = monitor_.backgroundItems();
    // A placeholder comes only with an empty list, for which groups() returns nothing, so it never
    // stands beside a scope section.
    if (const auto placeholder = BackgroundModel::placeholder(items, reading_);
        placeholder != BackgroundModel::Placeholder::none)
        addSection(placeholderLabel(placeholder));
    for (const auto& group : BackgroundModel::groups(items)) addSection(scopeSection(group));
    // Shown now, not when the layout gets round to it, so a grab right after the rebuild sees them.
    for (int i = 0; i < sections()->count(); ++i)
        if (QWidget* w = sections()->itemAt(i)->widget()) w->show();
}

QWidget* BackgroundPage::notice() {
    auto* notice = new Card(12);
    notice->setObjectName("backgroundNotice");
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* info = new QLabel(notice);
    info->setPixmap(Symbol::icon("info.circle", Theme::colour("secondaryText"), 16).pixmap(16, 16));
    row->addWidget(info, 0, Qt::AlignTop);
    auto* text = new QLabel(
        QCoreApplication::translate(
            "Tolvane", "Các mục tự khởi động (autostart) và dịch vụ systemd tìm thấy trên máy; không có nghĩa tất "
                       "cả đang chạy. App chỉ xem. Bạn có thể kiểm tra thêm trong phần Ứng dụng khởi động của "
                       "hệ thống."),
        notice);
    text->setWordWrap(true);
    text->setFont(Theme::font(Theme::TextStyle::callout));
    text->setStyleSheet(QString("color: %1;").arg(Theme::colour("secondaryText").name()));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(text);
    // Built only while the flag is set; the rebuild after a successful opening leaves the line
    // out.
    if (openFailed_) {
        auto* error = new QLabel(RevealInFileManager::failureText(), notice);
        error->setObjectName("openStartupError");
        error->setWordWrap(true);
        error->setFont(Theme::font(Theme::TextStyle::callout));
        error->setStyleSheet(QString("color: %1;").arg(Theme::colour("red").name()));
        texts->addWidget(error);
    }
    row->addLayout(texts, 1);
    row->addSpacing(8);
    auto* open = new QPushButton(QCoreApplication::translate("Tolvane", "Mở Ứng dụng khởi động"), notice);
    open->setObjectName("openStartupSettings");
    connect(open, &QPushButton::clicked, this, [this] {
        // The answer may come after the page is gone. The QPointer is null by then, where a
        // captured this would dangle.
        QPointer<BackgroundPage> self(this);
        openStartupSettings([self](bool shown) {
            // Acts only on a change. With openFailed_ false, success compares false == false and
            // returns; failure compares false == true, goes on, sets the flag and brings the error
            // line.
            if (!self || self->openFailed_ == !shown) return;
            self->openFailed_ = !shown;
            self->scheduleReload();
        });
    });
    row->addWidget(open, 0, Qt::AlignTop);
    notice->layout()->addLayout(row);
    return notice;
}

namespace {

// Returns the untranslated key: QT_TRANSLATE_NOOP only marks the text for the translators, and
// scopeSection() translates it when it builds the title.
const char* scopeTitle(BackgroundItem::Scope scope) {
    switch (scope) {
    case BackgroundItem::Scope::currentUser: return QT_TRANSLATE_NOOP("Tolvane", "Của bạn");
    case BackgroundItem::Scope::allUsers: return QT_TRANSLATE_NOOP("Tolvane", "Mọi người dùng");
    case BackgroundItem::Scope::system: return QT_TRANSLATE_NOOP("Tolvane", "Dịch vụ hệ thống (root)");
    }
    return "";
}

// A hairline between two rows, indented past the row's icon.
QWidget* rowDivider(QWidget* card) {
    auto* divider = new QFrame(card);
    divider->setObjectName("rowDivider");
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    divider->setContentsMargins(52, 0, 0, 0);
    // The line sits in a wrapper whose layout margin keeps the left 52 pixels free. Adding the
    // line to that layout also reparents it, so the wrapper is what the caller must place.
    auto* indent = new QWidget(card);
    auto* line = new QHBoxLayout(indent);
    line->setContentsMargins(52, 0, 0, 0);
    line->addWidget(divider);
    return indent;
}

} // namespace

QWidget* BackgroundPage::placeholderLabel(BackgroundModel::Placeholder placeholder) {
    // reload() calls this only for a value other than none, so whatever is not reading is the
    // empty case.
    const bool reading = placeholder == BackgroundModel::Placeholder::reading;
    auto* empty = new QLabel(
        reading ? QCoreApplication::translate("Tolvane", "Đang đọc…")
                : QCoreApplication::translate("Tolvane", "Không tìm thấy mục tự khởi động hay dịch vụ nào."));
    empty->setObjectName(reading ? "backgroundReading" : "backgroundEmpty");
    empty->setFont(Theme::font(Theme::TextStyle::callout));
    empty->setStyleSheet(QString("color: %1;").arg(Theme::colour("secondaryText").name()));
    return empty;
}

QWidget* BackgroundPage::scopeSection(const BackgroundModel::Group& group) {
    const char* title = scopeTitle(group.scope);
    auto* section = new QWidget;
    section->setObjectName("backgroundScope");
    // Holds the untranslated key, so the value stays the same in every language of the interface.
    section->setProperty("scope", QString(title));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(
        new SectionTitle(QCoreApplication::translate("Tolvane", title),
                         QCoreApplication::translate("Tolvane", "%n mục", nullptr, int(group.items.size())), section));
    auto* card = new Card(0, section);
    card->layout()->setSpacing(0);
    for (size_t i = 0; i < group.items.size(); ++i) {
        // Dividers go before each row but the first: three rows get two.
        if (i > 0) card->layout()->addWidget(rowDivider(card));
        card->layout()->addWidget(new BackgroundItemRow(group.items[i], card));
    }
    column->addWidget(card);
    return section;
}

} // namespace tolvane
