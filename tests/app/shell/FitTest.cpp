// Every page, sheet and dialog of the main window fits the window at its
// minimum size (720×480) and its default (980×680), in Vietnamese and English,
// light and dark: no button narrower than its text, no one-line label cut
// without an ellipsis (and an elided one carries its whole text as a tooltip),
// no wrapped label shorter than its lines or ending one between a figure and
// its unit, nothing wider than its page, no button under a scroll bar, no two
// texts over each other, a sheet's buttons in view without scrolling,
// nothing outside the visible part of its page unless a scroll area can bring
// it into view, and no text with the top or bottom of its letters cut off.
// Pictures of each case go to build/screens/fit-*.png. The pages show a fixed
// machine with the longest texts they meet (a dev server
// open to the network on five ports, long project, command and process names,
// an open group, a session open for days, activity labels of each kind), with
// more rows than fit on the list pages, not whatever this machine runs at the
// moment. The states users meet are made too: the pointer rests over the
// processes table when the first reading comes in, and moves over each row of
// every list page in turn (hover buttons shown); the quit confirmation lists
// twelve items.
#include "shell/MainWindow.hpp"

#include "base/Localization.hpp"
#include "freeram/RewardCard.hpp"
#include "processes/ProcessAnalyzer.hpp"
#include "services/ActionLog.hpp"
#include "services/AppLanguage.hpp"
#include "services/Inbox.hpp"
#include "services/Notifier.hpp"
#include "monitor/IncidentTexts.hpp"
#include "widgets/AppAppearance.hpp"
#include "widgets/Theme.hpp"
#include "widgets/ThemedRoot.hpp"
#include "support/GlyphCheck.hpp"
#include "support/HeldGate.hpp"
#include "support/Settle.hpp"
#include "ByteSizes.hpp"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QPointer>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTextLayout>
#include <QScrollBar>
#include <QWindow>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <tuple>

using namespace tolvane;
using tolvane::pagestest::settle;

namespace {

struct Size {
    int width;
    int height;
};
constexpr Size sizes[] = {{720, 480}, {980, 680}};

QString describe(const QWidget* w) {
    QString name = w->objectName();
    for (const QWidget* p = w->parentWidget(); name.isEmpty() && p; p = p->parentWidget())
        if (!p->objectName().isEmpty()) name = QStringLiteral("in ") + p->objectName();
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(w->metaObject()->className()), name);
}

QString plain(QString text) { return text.remove(QLatin1Char('&')); }

bool isRich(const QLabel* label) {
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// The part of `w` that its ancestors up to `root` leave visible, in `root`'s
// coordinates, and how it was cut: by a scroll area's viewport only
// vertically, where the user can scroll to the rest, is fine.
struct Visible {
    QRect rect;
    bool cutOutsideScrolling = false;
    bool cutAcrossScrolling = false;
};

Visible visiblePart(const QWidget* w, const QWidget* root) {
    Visible v;
    QRect r = w->rect();
    for (const QWidget* p = w; p && p != root; p = p->parentWidget()) {
        const QWidget* parent = p->parentWidget();
        if (!parent) break;
        const QRect inParent = r.translated(p->pos()); // r is in p's coordinates
        const QRect kept = inParent.intersected(parent->rect());
        if (kept != inParent) {
            const auto* area =
                parent->parentWidget() ? qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
            const bool viewport = area && area->viewport() == parent;
            const QRect room = parent->rect();
            const bool horizontal = inParent.left() < room.left() || inParent.right() > room.right();
            const bool vertical = inParent.top() < room.top() || inParent.bottom() > room.bottom();
            const bool canScrollDown = viewport && area->verticalScrollBar()->maximum() > 0;
            if (!viewport) v.cutOutsideScrolling = true;
            else if (horizontal || (vertical && !canScrollDown)) v.cutAcrossScrolling = true;
        }
        r = kept; // in the parent's coordinates, for the next step up
        if (r.isEmpty()) break;
    }
    v.rect = r;
    return v;
}

// Progress messages whose own wording ends in an ellipsis: shown whole, not cut.
bool wholeMessage(const QString& text) {
    for (const char* key : {"Đang đọc…", "Đang quét…"})
        if (text == QCoreApplication::translate("Tolvane", key)) return true;
    return false;
}

QRect inWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

bool within(const QWidget* w, const QWidget* ancestor) {
    for (; w; w = w->parentWidget())
        if (w == ancestor) return true;
    return false;
}

// Whether a wrapped label ends a line between a figure and its unit ("4.4" /
// "GB"), laid out as the label lays out its text.
bool splitsSize(const QLabel* label) {
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const int width = label->contentsRect().width() - 2 * label->margin();
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << label->text().mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString before = lines[i - 1].trimmed();
        const QString after = lines[i];
        if (!before.isEmpty() && before.back().isDigit())
            for (const char* unit : {"KB", "MB", "GB", "TB"})
                if (after.startsWith(QLatin1String(unit))) return true;
    }
    return false;
}

// What does not fit under `root`; a sheet's buttons must be in view as well.
QStringList faults(QWidget* root, bool sheet) {
    QStringList found;
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    // The part of the window the page has: nothing of it may reach past that
    // sideways, as nothing scrolls a page sideways.
    const QRect room = visiblePart(root, root->window()).rect;
    const auto past = [&room](const QWidget* w) {
        const QRect r = inWindow(w);
        return r.right() > room.right() + 1 || r.left() < room.left() - 1;
    };
    if (past(root))
        found << QStringLiteral("%1 reaches past its page's width (%2 px wide, has %3)")
                     .arg(describe(root))
                     .arg(root->width())
                     .arg(room.width());
    QList<QRect> bars; // the vertical scroll bars shown, in the window's coordinates
    for (QWidget* w : all)
        if (auto* bar = qobject_cast<QScrollBar*>(w);
            bar && bar->orientation() == Qt::Vertical && bar->isVisibleTo(root) && bar->width() > 0)
            bars << visiblePart(bar, bar->window()).rect;
    QList<QWidget*> leaves; // the labels and buttons shown, for the overlap check
    for (QWidget* w : all) {
        if (!w->isVisibleTo(root) || w->width() <= 0 || w->height() <= 0) continue;
        if (qobject_cast<QScrollBar*>(w) || w->window() != root->window()) continue; // a tooltip is a window of its own
        // The outermost widget past the page's width names the fault, not each of its children.
        if (past(w) && !past(w->parentWidget()))
            found << QStringLiteral("%1 reaches past its page's width (right edge at %2, the page's at %3)")
                         .arg(describe(w))
                         .arg(inWindow(w).right())
                         .arg(room.right());
        const bool leaf = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w);
        if (!leaf) continue;
        const Visible visible = visiblePart(w, w->window());
        if (visible.cutOutsideScrolling || visible.cutAcrossScrolling)
            found << QStringLiteral("%1 lies partly outside its page where no scrolling reaches (%2×%3 at %4,%5)")
                         .arg(describe(w))
                         .arg(w->width())
                         .arg(w->height())
                         .arg(w->mapTo(root, QPoint(0, 0)).x())
                         .arg(w->mapTo(root, QPoint(0, 0)).y());
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (!visible.rect.isEmpty()) {
                // Cut at the viewport or not, a button reaching under a scroll bar is partly hidden by it.
                const QRect full = inWindow(w);
                const QRect reach(full.left(), visible.rect.top(), full.width(), visible.rect.height());
                for (const QRect& bar : bars)
                    if (reach.intersects(bar) && !bar.contains(full))
                        found << QStringLiteral("%1 \"%2\" lies under a scroll bar")
                                     .arg(describe(w), plain(button->text()));
            }
            if (sheet && qobject_cast<QPushButton*>(w) && visible.rect != inWindow(w))
                found << QStringLiteral("%1 \"%2\" of the sheet is not wholly in view without scrolling")
                             .arg(describe(w), plain(button->text()));
            if (!button->text().isEmpty() && !visible.rect.isEmpty()) leaves << w;
            if (!button->text().isEmpty() && button->width() + 1 < button->sizeHint().width())
                found << QStringLiteral("%1 \"%2\" is %3 px wide, its text needs %4")
                             .arg(describe(w), plain(button->text()))
                             .arg(button->width())
                             .arg(button->sizeHint().width());
            continue;
        }
        auto* label = static_cast<QLabel*>(w);
        if (label->text().isEmpty() || !label->pixmap().isNull()) continue;
        if (!visible.rect.isEmpty()) leaves << w;
        if (isRich(label)) continue;
        const QRect labelRoom = label->contentsRect();
        const QFontMetrics metrics(label->font());
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height() + 1)
                found << QStringLiteral("%1 \"%2\" wraps to %3 px but has %4")
                             .arg(describe(w), label->text())
                             .arg(needed)
                             .arg(label->height());
            else if (splitsSize(label))
                found << QStringLiteral("%1 \"%2\" ends a line between a figure and its unit")
                             .arg(describe(w), label->text());
            continue;
        }
        const int needed = metrics.horizontalAdvance(label->text().split(QLatin1Char('\n')).constFirst());
        if (needed > labelRoom.width() + 1)
            found << QStringLiteral("%1 \"%2\" needs %3 px, has %4")
                         .arg(describe(w), label->text())
                         .arg(needed)
                         .arg(labelRoom.width());
        else if (label->text().endsWith(QChar(0x2026)) && label->toolTip().isEmpty() && !wholeMessage(label->text()))
            found << QStringLiteral("%1 \"%2\" is elided without its whole text as a tooltip")
                         .arg(describe(w), label->text());
    }
    const auto text = [](const QWidget* w) {
        if (auto* b = qobject_cast<const QAbstractButton*>(w)) return plain(b->text());
        return static_cast<const QLabel*>(w)->text();
    };
    // Two texts over each other: one of them is unreadable. A text inside a
    // button is the button's own.
    for (qsizetype i = 0; i < leaves.size(); ++i)
        for (qsizetype j = i + 1; j < leaves.size(); ++j) {
            const QWidget* a = leaves[i];
            const QWidget* b = leaves[j];
            if (within(a, b) || within(b, a)) continue;
            const QRect both = visiblePart(a, a->window()).rect.intersected(visiblePart(b, b->window()).rect);
            if (both.width() > 1 && both.height() > 1)
                found << QStringLiteral("%1 \"%2\" overlaps %3 \"%4\" (%5×%6)")
                             .arg(describe(a), text(a), describe(b), text(b))
                             .arg(both.width())
                             .arg(both.height());
        }
    found << glyphcheck::cutLetters(root); // letters cut off above or below their rows
    return found;
}

using test::MiB;

// Projects whose dev servers run besides the Vite one.
constexpr const char* moreServers[] = {
    "customer-support-dashboard-nextjs",
    "marketing-site",
    "design-system-storybook-playground",
    "admin-console",
    "payments-webhook-relay",
    "mobile-app-api-mock-server",
    "analytics",
    "internal-tools-portal",
};
using test::GiB;

SystemSnapshot strainedSystem(TimePoint at) {
    SystemSnapshot s;
    s.timestamp = at;
    s.memory.total = 16 * GiB;
    s.memory.app = 10 * GiB;
    s.memory.wired = 3 * GiB;
    s.memory.compressed = 2 * GiB; // zram at work: one more legend entry with a figure
    s.swap = {8 * GiB, 5 * GiB};
    s.disk.total = 512 * GiB;
    s.disk.free = 23 * GiB;
    s.load = {9.5, 8, 6};
    s.coreCount = 8;
    return s;
}

// The process table of a busy development machine, its long names included:
// a Claude Code session (under a long executable name) in a long project
// folder with two MCP servers and a Vite server open to the network on five
// ports, a Codex session in a long project folder with one of the same MCP
// servers (so it runs twice), a test run and more dev servers than a window
// shows at once, a Python server on all interfaces that nothing owns any
// more, a browser with its helpers, two editors, one with a long name, and
// two chat apps. Each process keeps a steady CPU share, but for one chat app that
// used the CPU until `lastBurst` and none since. `sessions` Claude Code
// sessions run in all, the first with the MCP servers and the Vite server;
// more than one are of an install under a short name.
std::vector<ProcessRecord> busyMachine(TimePoint origin, TimePoint at, uint32_t uid, TimePoint lastBurst,
                                       int sessions = 1) {
    const auto rec = [&](int32_t pid, int32_t ppid, std::string path, std::vector<std::string> args, uint64_t footprint,
                         double cpuShare, TimePoint startedAgo) {
        ProcessRecord r;
        r.pid = pid;
        r.ppid = ppid;
        r.uid = uid;
        const auto slash = path.rfind('/');
        r.name = path.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 15); // the kernel's command name
        r.path = std::move(path);
        r.startDate = origin - startedAgo;
        r.footprint = footprint;
        r.cpuNanos = uint64_t(cpuShare * (at - r.startDate) * 1e9);
        r.arguments = std::move(args);
        return r;
    };
    auto claude = rec(4100, 1, "/home/dev/.local/share/claude/versions/claude-code-2.1.14-linux-x64-musl-baseline", {},
                      1400 * MiB, 0.3, 200000);
    claude.name = "claude";
    if (sessions > 1) claude.path = "/home/dev/.local/bin/claude";
    const std::string vite =
        "/home/dev/projects/storefront-customer-portal-and-checkout-monorepo/node_modules/.bin/vite";
    auto slack = rec(4700, 1, "/usr/lib/slack/slack", {}, 640 * MiB, 0.0, 40000);
    slack.cpuNanos = uint64_t(std::min(at, lastBurst) - (lastBurst - 3000)) * 100'000'000; // 10 % until the burst's end
    std::vector<ProcessRecord> table{
        claude,
        rec(4110, 4100, "/usr/bin/node", {"node", vite, "--host", "0.0.0.0", "--port", "5173", "--strictPort"},
            420 * MiB, 0.05, 3600),
        rec(4111, 4110, "/usr/bin/esbuild", {}, 60 * MiB, 0.01, 3600),
        rec(4120, 4100, "/usr/bin/node",
            {"node", "/usr/lib/node_modules/npm/bin/npx-cli.js", "-y", "@modelcontextprotocol/server-filesystem"},
            90 * MiB, 0.0, 7100),
        rec(4121, 4100, "/usr/bin/node", {"node", "/usr/lib/node_modules/npm/bin/npx-cli.js", "@playwright/mcp@latest"},
            120 * MiB, 0.0, 7100),
        rec(4200, 1, "/usr/local/bin/codex", {}, 300 * MiB, 0.02, 200000),
        rec(4210, 4200, "/usr/bin/node", {"node", "/usr/lib/node_modules/npm/bin/npm-cli.js", "test", "--", "--watch"},
            250 * MiB, 0.6, 600),
        rec(4220, 4200, "/usr/bin/node",
            {"node", "/usr/lib/node_modules/npm/bin/npx-cli.js", "-y", "@modelcontextprotocol/server-filesystem"},
            90 * MiB, 0.0, 7000),
        rec(4300, 1, "/usr/bin/python3",
            {"python3", "-m", "http.server", "8000", "--bind", "0.0.0.0", "--directory",
             "/home/dev/projects/documentation-site-preview/build/html"},
            35 * MiB, 0.0, 86400),
        rec(4400, 1, "/opt/google/chrome/chrome", {}, 900 * MiB, 0.08, 20000),
        rec(4401, 4400, "/opt/google/chrome/chrome", {}, 600 * MiB, 0.03, 20000),
        rec(4402, 4400, "/opt/google/chrome/chrome_crashpad_handler", {}, 20 * MiB, 0.0, 20000),
        rec(4500, 1, "/usr/share/code/code", {}, 800 * MiB, 0.04, 30000),
        slack,
        rec(4710, 1, "/usr/lib/thunderbird/thunderbird", {}, 520 * MiB, 0.0, 50000),
        rec(4800, 1, "/opt/antigravity/antigravity", {}, 700 * MiB, 0.0, 9000),
    };
    for (int i = 0; i < int(std::size(moreServers)); ++i) {
        const std::string folder = std::string("/home/dev/projects/") + moreServers[i];
        table.push_back(rec(4600 + i, i % 2 ? 4200 : 4100, "/usr/bin/node",
                            {"node", folder + "/node_modules/.bin/next", "dev", "--port", std::to_string(3000 + i)},
                            (150 + 20 * i) * MiB, 0.0, 1800));
        // Each server with a type checker of its own: more rows than the processes page shows.
        table.push_back(rec(4650 + i, 4600 + i, "/usr/bin/node",
                            {"node", folder + "/node_modules/typescript/lib/tsserver.js"}, (90 + 10 * i) * MiB, 0.0,
                            1800));
    }
    for (int i = 1; i < sessions; ++i) {
        auto more = rec(4900 + i, 1, claude.path, {}, (300 + 25 * i) * MiB, 0.05, 5000 + 300 * i);
        more.name = "claude";
        table.push_back(more);
    }
    return table;
}

// A Monitor reading on the analysis thread: the real analysis of the fixed
// table, with as many Claude Code sessions as `sessions` holds then.
std::function<ProcessSnapshot(std::optional<pid_t>, TimePoint)>
fixedAnalysis(std::shared_ptr<std::atomic<int>> sessions) {
    const uint32_t uid = ProcessAnalyzer::currentUser();
    const auto folder = [](int32_t pid) -> std::optional<std::string> {
        switch (pid) {
        case 4100: return "/home/dev/projects/storefront-customer-portal-and-checkout-monorepo";
        case 4110:
            return "/home/dev/projects/storefront-customer-portal-and-checkout-monorepo/apps/"
                   "checkout-redesign-preview-2025";
        case 4200:
        case 4210: return "/home/dev/projects/internal-billing-reconciliation-service";
        case 4300: return "/home/dev/projects/documentation-site-preview";
        default:
            if (pid >= 4600 && pid < 4600 + int(std::size(moreServers)))
                return std::string("/home/dev/projects/") + moreServers[pid - 4600];
            if (pid > 4900 && pid < 5000)
                return std::string("/home/dev/projects/") + moreServers[(pid - 4900) % std::size(moreServers)];
            return std::nullopt;
        }
    };
    const auto ports = [](int32_t pid) {
        switch (pid) {
        case 4110:
            return std::vector<ListeningPort>{{5173, false}, {5174, false}, {5175, false}, {9229, true}, {24678, true}};
        case 4300: return std::vector<ListeningPort>{{8000, false}};
        default:
            if (pid >= 4600 && pid < 4600 + int(std::size(moreServers)))
                return std::vector<ListeningPort>{{uint16_t(3000 + pid - 4600), true}};
            return std::vector<ListeningPort>{};
        }
    };
    const TimePoint origin = std::floor(Time::now()); // the moment the processes' ages are counted from
    return [uid, origin, folder, ports, sessions](std::optional<pid_t>, TimePoint at) {
        const std::vector<RunningApp> apps{{4400, "google-chrome", "Google Chrome", "/opt/google/chrome"},
                                           {4500, "code", "Visual Studio Code - Insiders", "/usr/share/code", true},
                                           {4700, "slack", "Slack", "/usr/lib/slack"},
                                           {4710, "thunderbird", "Thunderbird", "/usr/lib/thunderbird"},
                                           {4800, "antigravity", "Antigravity IDE", "/opt/antigravity"}};
        // Readings 40 minutes and 13 seconds before this one, so that the
        // rows show each kind of activity label: a long quiet for what has
        // been idle since, "13 seconds ago" for the chat app's burst, and
        // "running" for the steady ones. A fresh analyzer each time keeps a
        // quick second request to the same figures.
        ProcessAnalyzer analyzer([folder](int32_t pid) { return folder(pid); },
                                 [](ProcessReader::ArgumentCache&) { return std::vector<ProcessRecord>{}; },
                                 [] { return 0.0; }, [ports](int32_t pid) { return ports(pid); }, uid);
        const TimePoint burst = at - 13;
        const int n = sessions->load();
        analyzer.analyze(busyMachine(origin, at - 2400, uid, burst, n), apps, at - 2400);
        analyzer.analyze(busyMachine(origin, burst, uid, burst, n), apps, burst);
        return analyzer.analyze(busyMachine(origin, at, uid, burst, n), apps, at);
    };
}

// The user's earlier actions: more lines than the log page
// shows, with the longest targets and outcomes it meets.
void writeActionLog(TimePoint now) {
    using namespace ActionLog;
    const std::vector<std::tuple<Action, QString, uint64_t, Outcome>> kinds{
        {Action::quit, "Visual Studio Code - Insiders", 800 * MiB, Outcome::quit},
        {Action::stop, "node (PID 4610)", 170 * MiB, Outcome::stillRunning},
        {Action::forceStop, "python3 (PID 4300)", 35 * MiB, Outcome::quit},
        {Action::measured, itemsKey(3), 1536 * MiB, Outcome::measured},
        {Action::releaseSlot, "Claude Code, build", 0, Outcome::slotReleased},
        {Action::installMCP, "Claude Code: /home/dev/.claude.json", 0, Outcome::done},
        {Action::forceQuit, "Google Chrome", 1520 * MiB, Outcome::failed},
    };
    for (int i = 0; i < 42; ++i) {
        const auto& [action, target, freed, outcome] = kinds[size_t(i) % kinds.size()];
        std::optional<MeasuredDrop> measured;
        if (action == Action::measured) measured = MeasuredDrop{int64_t(1200 * MiB), -int64_t(300 * MiB)};
        ActionLog::write(LogEntry::make(now - 600.0 * (42 - i), key(action), target, freed, key(outcome), measured));
    }
}

// Every title the app raises a notice with: each metric's alerts, each
// incident's, and those of the notices raised on their own.
std::vector<NoticeText> noticeTitles() {
    std::vector<NoticeText> titles;
    for (Metric metric : Metrics::all)
        for (Level level : {Level::warning, Level::critical}) titles.push_back(Notifier::alertTitleText(metric, level));
    Incident frozen{Incident::Kind::gap, 0, 600.0, 20000, {}, std::nullopt};
    titles.push_back(IncidentTexts::titleText(frozen));
    for (auto kind :
         {Incident::Kind::gap, Incident::Kind::uiStall, Incident::Kind::endedWhileStrained, Incident::Kind::sleep})
        titles.push_back(IncidentTexts::titleText(Incident{kind, 0, 30.0, 500, {}, std::nullopt}));
    for (const char* key :
         {"Swap đang rất nặng", "Cấu hình máy", "Tệp phối hợp agent bị hỏng", "Chỗ việc nặng bị giữ quá 2 giờ"})
        titles.push_back(NoticeText::key(key));
    return titles;
}

// A full inbox in the display language: 100 notices, the longest titles
// first (unread, in the wider bold), each dated an earlier day so that its
// time carries the date, with the longest body and every page's link.
std::vector<InboxEntry> fullInbox(TimePoint now) {
    std::vector<NoticeText> titles = noticeTitles();
    QFont bold = Theme::font(Theme::TextStyle::body);
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(bold);
    std::stable_sort(titles.begin(), titles.end(), [&](const NoticeText& a, const NoticeText& b) {
        return metrics.horizontalAdvance(a.shown()) > metrics.horizontalAdvance(b.shown());
    });
    Incident ended{Incident::Kind::endedWhileStrained, now - 90000, 30.0, 4000, "claude", true};
    const NoticeText body = IncidentTexts::describeText(ended);
    std::vector<InboxEntry> entries;
    for (int i = 0; i < 100; ++i) {
        const NoticeText& title = titles[size_t(i) % titles.size()];
        const Page page = Pages::all()[size_t(i) % Pages::all().size()];
        InboxEntry e;
        e.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        e.date = now - 86400 - 5000.0 * i;
        e.level = 1 + i % 2;
        e.title = title.shown();
        e.body = body.shown();
        e.page = QString::fromUtf8(Pages::rawValue(page).data(), qsizetype(Pages::rawValue(page).size()));
        e.read = i % 3 == 2;
        if (i % 4 == 1) e.resolvedAt = e.date + 600;
        e.titleText = title;
        e.bodyText = body;
        entries.push_back(std::move(e));
    }
    return entries;
}

// The dev servers' kinds that are not shown whole (on two lines is whole), and
// the statuses that are not though two lines of their column hold their words.
QStringList devServerCuts(QWidget* page) {
    auto* table = page->findChild<QTableWidget*>("devServersTable");
    if (!table || table->rowCount() == 0) return {QStringLiteral("no dev servers shown")};
    const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    // The cell's text and whether all of it is drawn: an item cell as its
    // delegate draws it in the cell, a cell widget's labels as they are laid out.
    const auto shown = [&](int row, int column) -> std::pair<QString, bool> {
        const QModelIndex index = table->model()->index(row, column);
        const QRect cell = table->visualRect(index);
        if (QWidget* widget = table->cellWidget(row, column)) {
            QStringList texts;
            bool whole = true;
            QList<QLabel*> labels = widget->findChildren<QLabel*>();
            if (auto* own = qobject_cast<QLabel*>(widget)) labels.prepend(own);
            for (QLabel* label : labels) {
                const QFontMetrics metrics(label->font());
                const int room = label->contentsRect().width();
                texts << label->text();
                if (!label->wordWrap()) whole &= metrics.horizontalAdvance(label->text()) <= room;
                else whole &= label->heightForWidth(label->width()) <= label->height();
                for (const QString& word : label->text().split(QLatin1Char(' ')))
                    whole &= metrics.horizontalAdvance(word) <= room;
            }
            return {texts.join(QLatin1Char(' ')), whole && cell.width() >= widget->width()};
        }
        QStyleOptionViewItem option;
        option.initFrom(table->viewport());
        option.font = table->font();
        option.fontMetrics = QFontMetrics(option.font);
        option.rect = cell;
        if (table->wordWrap()) option.features |= QStyleOptionViewItem::WrapText;
        const QSize needs = table->itemDelegateForIndex(index)->sizeHint(option, index);
        return {index.data().toString(), needs.width() <= cell.width() && needs.height() <= cell.height()};
    };
    // Whether two lines of `width` hold `text`, each word whole.
    const auto twoLines = [&](const QString& text, int width) {
        QTextLayout layout(text, table->font());
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(wrap);
        layout.beginLayout();
        int lines = 0;
        bool fits = true;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++lines) {
            line.setLineWidth(width);
            fits &= line.naturalTextWidth() <= width;
        }
        layout.endLayout();
        return fits && lines <= 2;
    };
    QStringList found;
    bool python = false;
    for (int r = 0; r < table->rowCount(); ++r) {
        const auto [kind, wholeKind] = shown(r, 1);
        python |= kind == QLatin1String("Python http.server");
        if (!wholeKind) found << QStringLiteral("the kind \"%1\" is cut (%2 px)").arg(kind).arg(table->columnWidth(1));
        const auto [status, wholeStatus] = shown(r, 5);
        if (!wholeStatus && twoLines(status, table->columnWidth(5) - 2 * margin))
            found << QStringLiteral("the status \"%1\" is cut (%2 px)").arg(status).arg(table->columnWidth(5));
    }
    if (!python) found << QStringLiteral("no Python http.server among the servers");
    return found;
}

} // namespace

// The rows a user points at: the lists' row widgets (table rows are found
// through their views).
constexpr const char* rowNames[] = {"candidateRow", "toolRow",       "sessionRow",        "memoryGroup",
                                    "memoryItem",   "memoryProcess", "backgroundItemRow", "inboxRow"};

void layOut() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

class FitTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    std::unique_ptr<Monitor> monitor_;
    std::unique_ptr<MainWindow> window_;
    QStringList faults_;
    // Holds the first reading until the pointer rests over a table.
    std::shared_ptr<pagestest::HeldGate> firstReading_ = std::make_shared<pagestest::HeldGate>();
    std::unique_ptr<pagestest::HeldGate::Hold> holding_;
    // Added to the clock once the Monitor has started, so that activity seen
    // after the start shows as such.
    std::shared_ptr<std::atomic<double>> clockAhead_ = std::make_shared<std::atomic<double>>(0.0);
    // The Claude Code sessions the next readings find.
    std::shared_ptr<std::atomic<int>> sessions_ = std::make_shared<std::atomic<int>>(1);

    QString theme_;

    QString tag(Size size) const {
        return QStringLiteral("%1-%2-%3x%4")
            .arg(Localization::language() == Language::english ? "en" : "vi", theme_)
            .arg(size.width)
            .arg(size.height);
    }

    bool isSheet(const QWidget* root) const {
        return root == window_->quitSheet() || root == window_->forceQuitDialog() || root == window_->welcomeSheet();
    }

    void note(QWidget* root, const QString& what, Size size, const QString& state = {}) {
        for (const QString& fault : faults(root, isSheet(root)))
            faults_ << QStringLiteral("%1 at %2%3: %4").arg(what, tag(size), state, fault);
    }

    void check(QWidget* root, const QString& what, Size size) {
        settle(root);
        note(root, what, size);
        window_->grab().save(QStringLiteral(TOLVANE_BINARY_DIR "/screens/fit-%1-%2.png").arg(what, tag(size)));
    }

    // Puts the pointer where no row is: over the sidebar's top.
    void pointerAway() {
        QTest::mouseMove(window_.get(), QPoint(4, window_->height() - 4));
        layOut();
    }

    // Moves the pointer over each row of `page` in turn and checks the page
    // with that row's hover buttons shown; a picture of the page with the
    // pointer over its first row is kept.
    void hoverEachRow(const QString& what, Size size) {
        bool pictured = false;
        const auto over = [&](QWidget* target, QPoint at, const QString& row) {
            QTest::mouseMove(target, at);
            layOut();
            QWidget* page = window_->page();
            if (!page) return;
            note(page, what, size, QStringLiteral(" (pointer over %1)").arg(row));
            if (!pictured)
                window_->grab().save(
                    QStringLiteral(TOLVANE_BINARY_DIR "/screens/fit-%1-hover-%2.png").arg(what, tag(size)));
            pictured = true;
        };
        for (const char* name : rowNames) {
            // Found again for each row: a reading may rebuild the page meanwhile.
            const auto rows = [&] {
                QList<QWidget*> shown;
                if (QWidget* page = window_->page())
                    for (QWidget* w : page->findChildren<QWidget*>(QLatin1String(name)))
                        if (w->isVisibleTo(page)) shown << w;
                return shown;
            };
            for (qsizetype i = 0; i < rows().size(); ++i) {
                const QPointer<QWidget> row = rows().value(i);
                if (!row) break;
                const QString name = describe(row);
                for (QWidget* p = row->parentWidget(); p; p = p->parentWidget())
                    if (auto* area = qobject_cast<QScrollArea*>(p)) {
                        area->ensureWidgetVisible(row, 0, 0);
                        break;
                    }
                layOut();
                if (row) over(row, row->rect().center(), name);
            }
        }
        QWidget* page = window_->page();
        if (!page) return;
        for (QAbstractItemView* view : page->findChildren<QAbstractItemView*>()) {
            if (!view->isVisibleTo(page) || !view->model() || qobject_cast<QHeaderView*>(view)) continue;
            const QPointer<QAbstractItemView> alive(view);
            for (int r = 0; alive && r < view->model()->rowCount(); ++r) {
                const QModelIndex index = view->model()->index(r, 0);
                view->scrollTo(index);
                layOut();
                if (!alive) break;
                const QRect cell = view->visualRect(index);
                over(view->viewport(), QPoint(view->viewport()->width() / 2, cell.center().y()),
                     QStringLiteral("a row of %1").arg(describe(view)));
            }
            if (alive) view->scrollToTop();
        }
        pointerAway();
    }

    void everyView(Size size) {
        window_->resize(size.width, size.height);
        // The X server confirms the new size on its own time; a page checked
        // before that would be laid out for the old one.
        QTRY_COMPARE(window_->windowHandle()->geometry().size(), QSize(size.width, size.height));
        QCoreApplication::processEvents();
        pointerAway();
        for (Page page : Pages::all()) {
            monitor_->setPage(page);
            QTRY_VERIFY(window_->page());
            const QString what = QString::fromUtf8(Pages::rawValue(page).data());
            check(window_->page(), what, size);
            // Layouts do not differ between the appearances: the pointer walks in one.
            if (theme_ == "light") hoverEachRow(what, size);
        }
        monitor_->setPage(Page::freeRAM);
        // More items than the sheet has room for: the list scrolls, its buttons stay in view.
        std::vector<QuitCandidate> items;
        for (int i = 0; i < 12; ++i) {
            QuitCandidate c;
            c.id = "process:" + std::to_string(4600 + i);
            c.name = i % 3 == 0
                         ? "node /usr/lib/node_modules/very/long/path/server.js --port " + std::to_string(3000 + i)
                         : "node (PID " + std::to_string(4600 + i) + ")";
            c.footprint = (100 + 37 * uint64_t(i)) * MiB;
            items.push_back(c);
        }
        items[0].id = "app:chrome";
        items[0].name = "Google Chrome";
        items[0].footprint = 734003200;
        monitor_->setPendingConfirmation(items);
        QTRY_VERIFY(window_->quitSheet() && window_->quitSheet()->isVisible());
        check(window_->quitSheet(), "quit-confirmation", size);
        window_->quitSheet()->reject();
        QTRY_VERIFY(!window_->quitSheet());
        monitor_->setPendingForceQuit(items[0]);
        QTRY_VERIFY(window_->forceQuitDialog() && window_->forceQuitDialog()->isVisible());
        check(window_->forceQuitDialog(), "force-quit", size);
        window_->forceQuitDialog()->reject();
        QTRY_VERIFY(!window_->forceQuitDialog());
        monitor_->setShowWelcome(true);
        QTRY_VERIFY(window_->welcomeSheet() && window_->welcomeSheet()->isVisible());
        check(window_->welcomeSheet(), "welcome", size);
        monitor_->setShowWelcome(false);
        QTRY_VERIFY(!window_->welcomeSheet());
        monitor_->setShowPalette(true);
        QTRY_VERIFY(window_->paletteLayer());
        check(window_->paletteLayer(), "palette", size);
        monitor_->setShowPalette(false);
        monitor_->setLastFreed(FreedSummary{"F1", 1536 * 1048576ull, 2, 1, std::nullopt, true});
        QTRY_VERIFY(window_->resultCard());
        check(window_->resultCard(), "result-card", size);
        monitor_->setLastFreed(std::nullopt);
    }

    // The processes page with the pointer resting over its table when the
    // first reading comes in; then a reading with the activity the rows'
    // labels tell of.
    void firstReading() {
        window_->resize(sizes[0].width, sizes[0].height);
        monitor_->setPage(Page::processes);
        QTRY_VERIFY(window_->page());
        auto* table = window_->page()->findChild<QAbstractItemView*>("processTable");
        QVERIFY(table);
        QTest::mouseMove(table->viewport(), table->viewport()->rect().center());
        layOut();
        holding_.reset();
        QTRY_VERIFY_WITH_TIMEOUT(monitor_->processesAge().has_value(), 20000);
        check(window_->page(), "processes-first-reading", sizes[0]);
        *clockAhead_ = 60;
        const TimePoint before = monitor_->processes().timestamp;
        monitor_->sampleProcesses();
        QTRY_VERIFY_WITH_TIMEOUT(monitor_->processes().timestamp > before + 30, 20000);
        pointerAway();
    }

    void resizeTo(Size size) {
        window_->resize(size.width, size.height);
        QTRY_COMPARE(window_->windowHandle()->geometry().size(), QSize(size.width, size.height));
        QCoreApplication::processEvents();
    }

    // `page` in each language and appearance as it meets a narrow window:
    // shown at the default size and narrowed to the least, then made anew in
    // the narrow window. `setUp` fills the page's state in the display
    // language; `more` names what else the page must show.
    void narrowed(Page page, const QString& what, const std::function<void()>& setUp,
                  const std::function<QStringList(QWidget*)>& more) {
        holding_.reset(); // when run on its own
        for (Language language : {Language::vietnamese, Language::english}) {
            AppLanguage::install(*QCoreApplication::instance(), language);
            setUp();
            for (AppAppearance appearance : {AppAppearance::light, AppAppearance::dark}) {
                ThemedRoot::holdForLaunch(appearance);
                theme_ = appearance == AppAppearance::dark ? "dark" : "light";
                monitor_->setPage(page);
                window_ = std::make_unique<MainWindow>(*monitor_);
                window_->present();
                QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
                resizeTo(sizes[1]);
                pointerAway();
                const auto checkNow = [&](Size size, const QString& state, const QString& picture) {
                    QWidget* shown = window_->page();
                    settle(shown);
                    note(shown, what, size, state);
                    for (const QString& fault : more(shown))
                        faults_ << QStringLiteral("%1 at %2%3: %4").arg(what, tag(size), state, fault);
                    window_->grab().save(
                        QStringLiteral(TOLVANE_BINARY_DIR "/screens/fit-%1-%2%3.png").arg(what, tag(size), picture));
                };
                checkNow(sizes[1], {}, {});
                resizeTo(sizes[0]);
                checkNow(sizes[0], QStringLiteral(" (narrowed from %1×%2)").arg(sizes[1].width).arg(sizes[1].height),
                         QStringLiteral("-narrowed"));
                monitor_->setPage(page == Page::overview ? Page::about : Page::overview);
                monitor_->setPage(page);
                checkNow(sizes[0], {}, {});
                window_.reset();
            }
        }
        ThemedRoot::holdForLaunch(std::nullopt);
        AppAppearances::apply(AppAppearance::system);
        faults_.removeDuplicates();
        for (const QString& fault : faults_) qInfo().noquote() << fault;
        QVERIFY2(faults_.isEmpty(), qPrintable(QStringLiteral("%1 faults (listed above)").arg(faults_.size())));
    }

  private Q_SLOTS:
    void init() { faults_.clear(); }

    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QDir().mkpath(TOLVANE_BINARY_DIR "/screens");
        RewardCard::reduceMotionOverride() = true;
        writeActionLog(Time::now());
        Monitor::Sources sources = Monitor::Sources::live();
        sources.home = home_.path();
        sources.settingsFile = home_.filePath("Tolvane.conf");
        sources.watchSleep = false;
        auto ahead = clockAhead_;
        sources.clock = [ahead] { return Time::now() + ahead->load(); };
        sources.readSystem = [ahead](std::optional<Disk>) {
            return std::optional(strainedSystem(Time::now() + ahead->load()));
        };
        sources.readCounters = [] { return std::optional<VMCounters>(); };
        sources.readDisk = [] { return Disk{512 * GiB, 23 * GiB}; };
        holding_ = std::make_unique<pagestest::HeldGate::Hold>(firstReading_);
        sources.analyse = [gate = firstReading_, analyse = fixedAnalysis(sessions_)](std::optional<pid_t> front,
                                                                                     TimePoint at) {
            gate->pass();
            return analyse(front, at);
        };
        sources.frontmost = [] { return std::optional<pid_t>(4500); };
        monitor_ = std::make_unique<Monitor>(sources);
        Inbox::shared().loadPreview();
    }

    void cleanupTestCase() {
        holding_.reset();
        window_.reset();
        monitor_.reset();
    }

    void everyViewFits() {
        bool first = true;
        for (Language language : {Language::vietnamese, Language::english}) {
            AppLanguage::install(*QCoreApplication::instance(), language);
            for (AppAppearance appearance : {AppAppearance::light, AppAppearance::dark}) {
                // Held like a --dark start: the window takes the stored look when shown.
                ThemedRoot::holdForLaunch(appearance);
                theme_ = appearance == AppAppearance::dark ? "dark" : "light";
                window_ = std::make_unique<MainWindow>(*monitor_);
                window_->present();
                QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
                if (std::exchange(first, false)) firstReading();
                for (Size size : sizes) everyView(size);
                window_.reset();
            }
        }
        ThemedRoot::holdForLaunch(std::nullopt);
        AppAppearances::apply(AppAppearance::system);
        faults_.removeDuplicates();
        // One line per fault: a single message this long would be cut.
        for (const QString& fault : faults_) qInfo().noquote() << fault;
        QVERIFY2(faults_.isEmpty(),
                 qPrintable(QStringLiteral("%1 views do not fit (listed above)").arg(faults_.size())));
    }

    // A full inbox of the longest notices: each title wraps beside its time,
    // and "Mark All as Read" stays in view.
    void longestNoticesFit() {
        narrowed(
            Page::inbox, "inbox-longest", [] { Inbox::shared().setEntries(fullInbox(Time::now())); },
            [](QWidget* page) {
                QStringList found;
                const QRect room = visiblePart(page, page->window()).rect;
                auto* markAll = page->findChild<QPushButton*>("inboxMarkAll");
                if (!markAll || visiblePart(markAll, page->window()).rect != inWindow(markAll))
                    found << QStringLiteral("\"%1\" is not wholly in view").arg(markAll ? plain(markAll->text()) : "");
                const QList<QLabel*> times = page->findChildren<QLabel*>("inboxRowTime");
                if (times.size() != 100) found << QStringLiteral("%1 row times, not 100").arg(times.size());
                for (const QLabel* time : times) {
                    const QRect r = inWindow(time);
                    if (time->width() < time->sizeHint().width() || r.left() < room.left() || r.right() > room.right())
                        found << QStringLiteral("the time \"%1\" of \"%2\" is cut (%3 px wide at %4)")
                                     .arg(time->text(),
                                          time->parentWidget()->findChild<QLabel*>("inboxRowTitle")->text())
                                     .arg(time->width())
                                     .arg(r.left());
                }
                return found;
            });
        Inbox::shared().loadPreview();
    }

    // The memory page with ten Claude Code sessions open, none seen idle yet
    // (the status waits for enough watching).
    void openSessionGroupFits() {
        *sessions_ = 10;
        const TimePoint before = monitor_->processes().timestamp;
        holding_.reset();
        monitor_->sampleProcesses();
        QTRY_VERIFY_WITH_TIMEOUT(
            monitor_->processes().timestamp > before && monitor_->processes().sessions.size() == 10, 20000);
        narrowed(
            Page::memory, "memory-sessions", [] {},
            [](QWidget* page) {
                auto* status = page->findChild<QLabel*>("memoryItemStatus");
                const QString waiting = QCoreApplication::translate("Tolvane", "Chờ đủ %1 ph").arg(30);
                if (!status || status->text() != waiting)
                    return QStringList{QStringLiteral("the sessions' status is not \"%1\"").arg(waiting)};
                // The picture shows the open group.
                static_cast<QScrollArea*>(page)->ensureWidgetVisible(status, 0, 200);
                layOut();
                return QStringList{};
            });
        *sessions_ = 1;
    }

    // The dev servers, a Python http.server among them: every kind shows
    // whole, on two lines where the row is short of room, and so does every
    // status whose words two lines of its column hold.
    void devServerKindsFit() {
        narrowed(
            Page::devServers, "devServers-kinds",
            [this] { QTRY_VERIFY_WITH_TIMEOUT(monitor_->processesAge().has_value(), 20000); }, devServerCuts);
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(FitTest)
#include "FitTest.moc"
