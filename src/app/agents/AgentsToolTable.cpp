// AgentsToolTable: the rows are made from the reading at each rebuild of the
// page; the status column's width is kept across rebuilds and fitted again
// whenever the tables' width changes.
#include "agents/AgentsToolTable.hpp"
#include "agents/AgentsModel.hpp"
#include "agents/AgentsPage.hpp"

#include "base/Format.hpp"
#include "monitor/Monitor.hpp"
#include "widgets/IconApp.hpp"
#include "widgets/Panels.hpp"
#include "widgets/StatusPill.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/TableColumns.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TintedLabel.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {

QString sizeText(uint64_t bytes) { return QString::fromStdString(Format::bytes(bytes, 1)); }
QString cpuText(double cpu) { return QString::fromStdString(Format::number(cpu, 0) + Format::percentSign()); }

// The columns right of the names, and a session row's indent (under its
// tool's name) and right margin.
constexpr int ramColumn = 80;
constexpr int cpuColumn = 55;
constexpr int columnGap = 8;
constexpr int sessionIndent = 44;
constexpr int rowEnd = 10;
// What a session row takes beside its lines and its status.
constexpr int sessionBeside = sessionIndent + rowEnd + 3 * columnGap + ramColumn + cpuColumn;

// The session's project, cut in the middle so that a long name keeps both
// ends, and the "lâu ngày" pill.
QHBoxLayout* projectLine(const AgentSession& s, bool longRunning) {
    const auto project = s.projectName();
    const QString projectText = s.directory && project ? QString::fromStdString(*project)
                                                       : QCoreApplication::translate("Tolvane", "Không rõ thư mục");
    auto* projectLabel = new ElidedLabel(projectText, Theme::TextStyle::callout, "primaryText", nullptr,
                                         [projectText](const QFontMetrics& metrics, int room) {
                                             return metrics.elidedText(projectText, Qt::ElideMiddle, room);
                                         });
    projectLabel->setMinimumWidth(projectLabel->fontMetrics().horizontalAdvance(QChar(0x2026)) * 2);
    projectLabel->setObjectName("sessionProject");
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(projectLabel);
    if (longRunning) {
        auto* pill = new StatusPill(QCoreApplication::translate("Tolvane", "lâu ngày"), Theme::colour("orange"));
        pill->setObjectName("longRunningPill");
        top->addWidget(pill);
    }
    top->addStretch(1);
    return top;
}

// Where narrow, the age is cut before the PID, which stays whole.
QWidget* openedLabel(const AgentSession& s, TimePoint now) {
    const auto openedLine = [pid = s.pid](const QString& duration) {
        return QCoreApplication::translate("Tolvane", "Mở %1 · PID %2").arg(duration).arg(pid);
    };
    const QString duration = QString::fromStdString(Format::duration(now - s.startDate));
    auto* opened = new ElidedLabel(openedLine(duration), Theme::TextStyle::callout, "secondaryText", nullptr,
                                   [openedLine, duration](const QFontMetrics& metrics, int room) {
                                       const int forDuration = room - metrics.horizontalAdvance(openedLine(QString()));
                                       const QString cut =
                                           metrics.elidedText(duration, Qt::ElideRight, std::max(0, forDuration));
                                       return openedLine(cut.isEmpty() ? QString(QChar(0x2026)) : cut);
                                   });
    opened->setMinimumWidth(opened->fontMetrics().horizontalAdvance(openedLine(QString(QChar(0x2026)))));
    opened->setObjectName("sessionOpened");
    return opened;
}

QWidget* memoryWarning(const AgentSession& s) {
    auto* warning = new TintedLabel(
        s.tool == "Claude Code"
            ? QCoreApplication::translate("Tolvane", "RAM đang phình: gõ /exit rồi mở lại bằng claude -c")
            : QCoreApplication::translate("Tolvane", "RAM đang phình: thoát phiên rồi mở lại"),
        Theme::TextStyle::callout, "orange");
    warning->setObjectName("sessionMemoryWarning");
    warning->setWordWrap(true); // the advice is read whole, on two lines where narrow
    return warning;
}

// Narrow, the server names are cut before the count and the size.
QWidget* mcpLabel(const std::vector<std::string>& serverNames, uint64_t footprint) {
    QStringList mcpNames;
    for (const auto& name : serverNames) mcpNames << QString::fromStdString(name);
    const QString names = mcpNames.join(", ");
    const auto mcpLine = [count = mcpNames.size(), size = sizeText(footprint)](const QString& shownNames) {
        return QCoreApplication::translate("Tolvane", "%1 MCP (%2) · %3").arg(count).arg(shownNames, size);
    };
    auto* mcp = new ElidedLabel(mcpLine(names), Theme::TextStyle::callout, "secondaryText", nullptr,
                                [mcpLine, names](const QFontMetrics& metrics, int room) {
                                    int forNames = room - metrics.horizontalAdvance(mcpLine(QString()));
                                    QString shown;
                                    // Kerning across the joins can make the whole a pixel or two wider
                                    // than its parts: take that off the names and try again.
                                    for (int attempt = 0; attempt < 3; ++attempt) {
                                        const QString cut =
                                            metrics.elidedText(names, Qt::ElideRight, std::max(0, forNames));
                                        shown = mcpLine(cut.isEmpty() ? QString(QChar(0x2026)) : cut);
                                        const int over = metrics.horizontalAdvance(shown) - room;
                                        if (over <= 0 || cut.isEmpty()) break;
                                        forNames -= over;
                                    }
                                    return shown;
                                });
    mcp->setObjectName("sessionMCP");
    return mcp;
}

} // namespace

AgentsToolTable::AgentsToolTable(AgentsPage& page, Monitor& monitor) : page_(page), monitor_(monitor) {}

void AgentsToolTable::clear() {
    statusCells_.clear();
    toolRows_.clear();
    openedNeed_ = 0;
}

QLabel* AgentsToolTable::fixedRight(const QString& text, int width, const char* colour) {
    auto* l = new TintedLabel(text, Theme::TextStyle::callout, colour);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFixedWidth(width);
    return l;
}

QWidget* AgentsToolTable::table(const std::vector<AITool>& tools, TimePoint now) {
    auto* frame = new RoundPanel({}, {"primaryText", 0.1}, 8);
    frame->setObjectName("toolTable");
    frame->installEventFilter(this); // its width fits the status column
    auto* col = new QVBoxLayout(frame);
    col->setContentsMargins(1, 1, 1, 1);
    col->setSpacing(0);
    for (size_t i = 0; i < tools.size(); ++i) {
        const AITool& tool = tools[i];
        if (i > 0) col->addWidget(new Divider(0));
        col->addWidget(toolRow(tool, now));
        if (!page_.expanded().count(tool.name)) continue;
        auto sorted = tool.sessions;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.footprint > b.footprint; });
        const bool all = page_.showAllSessions().count(tool.name) || sorted.size() <= 10;
        const size_t shown = all ? sorted.size() : 8;
        for (size_t k = 0; k < shown; ++k) {
            col->addWidget(new Divider(44));
            col->addWidget(sessionRow(sorted[k], now));
        }
        if (sorted.size() > 10) {
            col->addWidget(new Divider(44));
            col->addWidget(showAllButton(tool, sorted.size()));
        }
    }
    return frame;
}

QWidget* AgentsToolTable::showAllButton(const AITool& tool, size_t sessions) {
    const bool all = page_.showAllSessions().count(tool.name);
    auto* more = new QPushButton(all ? QCoreApplication::translate("Tolvane", "Thu gọn")
                                     : QCoreApplication::translate("Tolvane", "Hiện cả %1 phiên").arg(sessions));
    more->setObjectName("showAllSessions");
    more->setProperty("tool", QString::fromStdString(tool.name));
    more->setFlat(true);
    more->setFont(Theme::font(Theme::TextStyle::callout));
    more->setCursor(Qt::PointingHandCursor);
    more->setStyleSheet(QString("text-align: left; padding: 7px 0 7px 44px; border: none; color: %1;")
                            .arg(page_.palette().color(QPalette::Link).name()));
    const std::string name = tool.name;
    connect(more, &QPushButton::clicked, &page_, [page = &page_, name] { page->toggleShowAll(name); });
    return more;
}

QWidget* AgentsToolTable::toolRow(const AITool& tool, TimePoint now) {
    auto* row = new QPushButton;
    row->setObjectName("toolRow");
    row->setProperty("tool", QString::fromStdString(tool.name));
    row->setFlat(true);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 7, 10, 7);
    line->setSpacing(8);
    auto* chevron = new QLabel;
    chevron->setFixedWidth(10);
    if (!tool.sessions.empty())
        chevron->setPixmap(Symbol::pixmap(page_.expanded().count(tool.name) ? "chevron.down" : "chevron.right",
                                          Theme::colour("secondaryText"), 10, page_.devicePixelRatioF()));
    line->addWidget(chevron);
    if (tool.bundlePath) {
        line->addWidget(new IconApp(QString::fromStdString(*tool.bundlePath), 22));
    } else {
        auto* icon = new QLabel;
        icon->setFixedSize(22, 22);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(Symbol::pixmap(tool.name == "Claude Code" ? "sparkles" : "terminal",
                                       Theme::colour("primaryText"), 16, page_.devicePixelRatioF()));
        line->addWidget(icon);
    }
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    // The names give way to the figures: cut, never wider than the row has room for.
    auto* name = new ElidedLabel(QString::fromStdString(tool.name), Theme::TextStyle::body, "primaryText");
    name->setObjectName("toolName");
    QFont f = name->font();
    f.setWeight(QFont::Medium);
    name->setFont(f);
    names->addWidget(name);
    QString sub = !tool.sessions.empty()
                      ? QCoreApplication::translate("Tolvane", "%n phiên", nullptr, int(tool.sessions.size()))
                  : tool.note ? QString::fromStdString(*tool.note)
                              : QString();
    if (!sub.isEmpty()) {
        auto* subLabel = new ElidedLabel(sub, Theme::TextStyle::callout, "secondaryText");
        subLabel->setObjectName("toolNote");
        names->addWidget(subLabel);
    }
    line->addLayout(names, 1);
    line->addWidget(fixedRight(sizeText(tool.footprint), ramColumn));
    line->addWidget(fixedRight(cpuText(tool.cpu), cpuColumn, "secondaryText"));
    const auto look = page_.toolStatus(tool, now);
    QLabel* status = statusCell(look.text, look.colour);
    status->setObjectName("toolStatus");
    line->addWidget(status);
    // Labels inside a button would take the button's text colour.
    for (auto* label : row->findChildren<QLabel*>()) label->setForegroundRole(QPalette::WindowText);
    row->setMinimumHeight(line->sizeHint().height());
    toolRows_.push_back(row);
    const std::string key = tool.name;
    const bool hasSessions = !tool.sessions.empty();
    connect(row, &QPushButton::clicked, &page_, [page = &page_, key, hasSessions] {
        if (hasSessions) page->toggle(key);
    });
    return row;
}

QWidget* AgentsToolTable::sessionRow(const AgentSession& s, TimePoint now) {
    auto* row = new QWidget;
    row->setObjectName("sessionRow");
    row->setProperty("tool", QString::fromStdString(s.tool));
    row->setProperty("session", QString::fromStdString(s.id));
    row->setToolTip(s.directory ? QString::fromStdString(*s.directory) : QString());
    auto* line = new QHBoxLayout(row);
    // Indented as far as the dividers between sessions.
    line->setContentsMargins(sessionIndent, 5, rowEnd, 5);
    line->setSpacing(columnGap);
    const auto& processes = monitor_.processes();
    const auto extras = AgentsModel::sessionExtras(s, processes.mcpServers, processes.memoryWarnings, now);
    auto* col = new QVBoxLayout;
    col->setSpacing(1);
    col->addLayout(projectLine(s, extras.longRunning));
    QWidget* opened = openedLabel(s, now);
    openedNeed_ = std::max(openedNeed_, opened->sizeHint().width());
    col->addWidget(opened);
    if (extras.memoryWarning) col->addWidget(memoryWarning(s));
    if (!extras.mcpNames.empty()) col->addWidget(mcpLabel(extras.mcpNames, extras.mcpFootprint));
    line->addLayout(col, 1);
    line->addWidget(fixedRight(sizeText(s.footprint), ramColumn));
    line->addWidget(fixedRight(cpuText(s.cpu), cpuColumn, "secondaryText"));
    const auto look = page_.activity(s.cpu, s.lastActive, now);
    auto* status = statusCell(look.text, look.colour);
    status->setObjectName("sessionStatus");
    line->addWidget(status);
    return row;
}

QLabel* AgentsToolTable::statusCell(const QString& text, const QString& colour) {
    auto* cell = fixedRight(text, statusColumn_, colour.toLatin1().constData());
    // Where the column gives way, a longer status takes a second line.
    cell->setWordWrap(true);
    statusCells_.push_back(cell);
    return cell;
}

void AgentsToolTable::measureStatusColumn() {
    const QFontMetricsF metrics(Theme::font(Theme::TextStyle::callout));
    qreal wanted = 0;
    qreal least = 0;
    for (const QLabel* cell : statusCells_) {
        wanted = std::max(wanted, metrics.horizontalAdvance(cell->text()));
        for (const QString& word : cell->text().split(' ', Qt::SkipEmptyParts))
            least = std::max(least, metrics.horizontalAdvance(word));
    }
    const auto whole = [](qreal width) { return int(std::ceil(width)) + 2; };
    wantedStatus_ = std::min(statusWidth, whole(wanted));
    leastStatus_ = std::min(wantedStatus_, whole(least));
    fitStatusColumn();
}

void AgentsToolTable::fitStatusColumn() {
    int width = wantedStatus_;
    if (rowWidth_ > 0 && openedNeed_ > 0) width = std::min(width, rowWidth_ - sessionBeside - openedNeed_);
    width = std::max(width, leastStatus_);
    statusColumn_ = width;
    for (QLabel* cell : statusCells_) cell->setFixedWidth(width);
    // A button is as tall as its own text asks, not its layout: a status on
    // two lines needs the row made taller by hand.
    if (rowWidth_ > 0)
        for (QWidget* row : toolRows_)
            row->setMinimumHeight(
                std::max(row->layout()->sizeHint().height(), row->layout()->totalHeightForWidth(rowWidth_)));
}

bool AgentsToolTable::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched->objectName() == QLatin1String("toolTable")) {
        auto* table = static_cast<QWidget*>(watched);
        // The rows stand inside the table's one-pixel frame.
        if (table->isVisible() && table->width() - 2 != rowWidth_) {
            rowWidth_ = table->width() - 2;
            fitStatusColumn();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tolvane
