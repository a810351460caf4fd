// The list is rebuilt on every call so an open palette follows the machine.
#include "popover/CommandPalette.hpp"
#include "services/RevealInFileManager.hpp"

#include "monitor/Monitor.hpp"
#include "services/ActionLog.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

#include <algorithm>

namespace tolvane {

namespace {

// Builds the palette's commands from the Monitor's state, narrows and ranks them by the query, and
// runs the selected one. The selection is only an index, and the list is made anew on each call,
// so down() and run() take the count or the list from the caller: the index must refer to what the
// caller has drawn. Commands hold a reference to the Monitor, which therefore has to outlive them.
int orderKey(Page page) {
    const auto key = Pages::shortcut(page);
    // 99 lies past 10, the highest key a digit can give, so pages without a digit sort last.
    if (!key || *key < '0' || *key > '9') return 99;
    return *key == '0' ? 10 : *key - '0';
}

// 0 when the folded `title` holds the folded, trimmed `needle` as whole
// words, 1 when at the start of one of its words, else 2 (also for a needle of
// blanks only, which every command holds alike).
int matchRank(const QString& title, const QString& needle) {
    // An empty needle would be found at every position and ranked by the title's letters.
    if (needle.isEmpty()) return 2;
    // Positions outside the text count as no word, so the title's start and end are word edges and
    // i - 1 may be -1.
    const auto wordAt = [&](qsizetype i) { return i >= 0 && i < title.size() && title[i].isLetterOrNumber(); };
    int best = 2;
    for (qsizetype i = title.indexOf(needle); i >= 0; i = title.indexOf(needle, i + 1)) {
        if (wordAt(i - 1)) continue; // inside a word
        if (!wordAt(i + needle.size())) return 0;
        // The search goes on, since a later match may be a whole word: "log" in "logs log" gives 1
        // at position 0, then 0 at position 5.
        best = 1;
    }
    return best;
}

} // namespace

std::vector<Page> CommandPalette::pageOrder() {
    std::vector<Page> pages = Pages::all();
    // Stable because pages without a digit all share 99 and must keep the order of Pages::all().
    std::stable_sort(pages.begin(), pages.end(), [](Page a, Page b) { return orderKey(a) < orderKey(b); });
    return pages;
}

QString CommandPalette::fold(const QString& text) {
    // Decomposing splits a letter from its marks, so dropping the marks leaves the base letter:
    // "ổ" becomes "o".
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing) kept.append(c);
    QString lower = QLocale().toLower(kept);
    // Needed because đ has no decomposition in Unicode; "đĩa" comes out as "dia".
    lower.replace(QChar(0x0111), QChar('d')); // đ (Đ is lowered above)
    return lower;
}

std::vector<PaletteCommand> CommandPalette::filter(std::vector<PaletteCommand> commands, const QString& query) {
    // A query of one space passes this test, yet the joined text holds that space and matchRank
    // gives 2, so the whole list returns in order.
    if (query.isEmpty()) return commands;
    const QString needle = fold(query);
    std::vector<std::pair<int, PaletteCommand>> kept;
    // The untrimmed needle decides what is kept, the trimmed one only the rank. The title is read
    // before the pair is built, so moving the command in the same call loses nothing.
    for (PaletteCommand& c : commands)
        if (fold(c.title + " " + c.subtitle).contains(needle))
            kept.emplace_back(matchRank(fold(c.title), needle.trimmed()), std::move(c));
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PaletteCommand> listed;
    listed.reserve(kept.size());
    for (auto& [rank, c] : kept) listed.push_back(std::move(c));
    return listed;
}

// Returns a reference to a static, so assigning to it replaces the function for the whole process,
// including for commands already listed, which look it up when run.
std::function<void(const QString&)>& CommandPalette::revealLog() {
    // Shows the log in the file manager (its folder while the file doesn't exist yet).
    static std::function<void(const QString&)> reveal = [](const QString& path) { revealInFileManager(path); };
    return reveal;
}

std::vector<PaletteCommand> CommandPalette::all() const {
    // The lambdas capture this reference and not `this`, so a command still works after the
    // palette that listed it is gone.
    Monitor& monitor = monitor_;
    std::vector<PaletteCommand> list;
    const Advice advice = monitor.advice();
    if (advice.actionTitle) {
        const Advice::Action action = advice.action;
        list.push_back({"advice", *advice.actionTitle, advice.headline, "bolt.fill", std::nullopt,
                        [&monitor, action] { monitor.perform(action); }});
    }
    for (Page page : pageOrder()) {
        const auto raw = Pages::rawValue(page);
        list.push_back({"page-" + QString::fromUtf8(raw.data(), qsizetype(raw.size())),
                        QCoreApplication::translate("Tolvane", "Đi tới %1").arg(Pages::name(page)),
                        QCoreApplication::translate("Tolvane", "Trang"), std::string(Pages::symbol(page)),
                        Pages::shortcutHint(page), [&monitor, page] { monitor.setPage(page); }});
    }
    list.push_back({"claude", QCoreApplication::translate("Tolvane", "Xem các phiên"),
                    QCoreApplication::translate("Tolvane", "%n phiên Claude Code đang mở", nullptr,
                                                int(monitor.processes().sessions.size())),
                    "list.bullet", std::nullopt, [&monitor] { monitor.setPage(Page::agents); }});
    list.push_back({"scan", QCoreApplication::translate("Tolvane", "Quét lại ổ đĩa"),
                    QCoreApplication::translate("Tolvane", "Đo cache và dữ liệu app"), "internaldrive", std::nullopt,
                    [&monitor] {
                        monitor.setPage(Page::disk);
                        monitor.scanDisk();
                    }});
    list.push_back({"log", QCoreApplication::translate("Tolvane", "Hiện tệp nhật ký trong trình quản lý tệp"),
                    QCoreApplication::translate("Tolvane", "Mọi lần thoát app đều được ghi"), "folder", std::nullopt,
                    [] {
                        // Calling an empty std::function would throw, and a caller may have
                        // assigned one.
                        if (revealLog()) revealLog()(ActionLog::file());
                    }});
    // As the popover's power button: the application's normal quit.
    list.push_back({"quit", QCoreApplication::translate("Tolvane", "Thoát %1").arg("Tolvane"),
                    QCoreApplication::translate("Tolvane", "Ứng dụng"), "power", QStringLiteral("Ctrl+Q"),
                    [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); }});
    return list;
}

void CommandPalette::setQuery(const QString& query) {
    query_ = query;
    // The old index belonged to the previous results; the best match is now first.
    selected_ = 0;
}

void CommandPalette::up() { selected_ = std::max(selected_ - 1, 0); }

// Stops at the last row without wrapping: with 3 rows, 2 stays 2. The inner max keeps the
// selection at 0 for an empty list.
void CommandPalette::down(int count) { selected_ = std::min(selected_ + 1, std::max(count - 1, 0)); }

bool CommandPalette::run(const std::vector<PaletteCommand>& commands) {
    if (selected_ < 0 || selected_ >= int(commands.size())) return false;
    // Copied first: closing the palette destroys the view that holds the list.
    const std::function<void()> action = commands[size_t(selected_)].run;
    // From here on `commands` and this object may be gone, unless the caller holds copies, so only
    // locals are used.
    monitor_.setShowPalette(false);
    // The quit command only queues its quit, so this returns before the application ends.
    if (action) action();
    return true;
}

} // namespace tolvane
