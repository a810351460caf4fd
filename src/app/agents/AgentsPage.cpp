// AgentsPage: rebuilt from the Monitor on every change of its processes,
// budget or thresholds and on a change of appearance; the expanded rows and
// the scroll position are view state kept across rebuilds, which replace the
// sections inside one lasting page frame. The replaced sections are deleted
// later, as the row whose click caused the rebuild is still on the stack. "Mở Claude"
// starts the command of the Claude desktop entry, looked up by the core's
// desktop-entry reader on a pool thread so a click never waits on the disk.
#include "agents/AgentsPage.hpp"
#include "agents/AgentsModel.hpp"
#include "monitor/Advice.hpp"
#include "services/QtText.hpp"

#include "base/Format.hpp"
#include "platform/DesktopEntry.hpp"
#include "processes/MCPDetector.hpp"
#include "widgets/IconApp.hpp"
#include "widgets/Layouts.hpp"
#include "widgets/PageContainer.hpp"
#include "widgets/Panels.hpp"
#include "widgets/SectionTitle.hpp"
#include "widgets/AdaptiveGridLayout.hpp"
#include "widgets/StatBox.hpp"
#include "widgets/StatusPill.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/TableColumns.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TintedLabel.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <functional>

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

QLabel* fixedRight(const QString& text, int width, const char* colour = "primaryText") {
    auto* l = new TintedLabel(text, Theme::TextStyle::callout, colour);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFixedWidth(width);
    return l;
}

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

AgentsPage::AgentsPage(Monitor& monitor, std::function<TimePoint()> clock, QWidget* parent)
    : QWidget(parent), monitor_(monitor), clock_(clock ? std::move(clock) : Time::now) {
    setObjectName("agentsPage");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    container_ = new PageContainer(this);
    layout->addWidget(container_);
    connect(&monitor_, &Monitor::processesChanged, this, &AgentsPage::rebuild);
    connect(&monitor_, &Monitor::systemChanged, this, &AgentsPage::rebuild);
    connect(&monitor_, &Monitor::thresholdsChanged, this, &AgentsPage::rebuild);
    rebuild();
}

std::optional<std::string> AgentsPage::autoExpandChoice(const std::vector<AITool>& tools) {
    const AITool* chosen = nullptr;
    for (const auto& t : tools)
        if (!t.sessions.empty() && (!chosen || t.sessions.size() > chosen->sessions.size())) chosen = &t;
    if (!chosen) return std::nullopt;
    return chosen->name;
}

AgentsPage::HeadroomLook AgentsPage::headroomLook(const SessionHeadroom& h) {
    if (h.overflow > 0)
        return {"red",
                {},
                "exclamationmark.triangle.fill",
                QCoreApplication::translate("Tolvane", "Máy đang thiếu RAM, chưa nên mở thêm phiên"),
                true};
    if (h.sessionCount <= 0)
        return {"orange",
                {},
                "gauge.with.dots.needle.100percent",
                QCoreApplication::translate("Tolvane", "Gần hết RAM, chưa nên mở thêm phiên"),
                true};
    // The big figure and the headline say the same count: beyond nine the
    // estimate is too loose to name, so both say "more than nine".
    const bool many = AdviceRules::roomBeyondNaming(h.sessionCount);
    return {h.sessionCount == 1 ? "orange" : "green",
            AdviceRules::roomFigure(h.sessionCount),
            {},
            many ? QCoreApplication::translate("Tolvane", "Ước tính còn chỗ cho hơn 9 phiên agent nữa")
                 : QCoreApplication::translate("Tolvane", "Ước tính còn chỗ cho khoảng %n phiên agent nữa", nullptr,
                                               int(h.sessionCount)),
            false};
}

void AgentsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (didAutoExpand_) return;
    didAutoExpand_ = true; // tried once per visit, even with no sessions yet
    if (auto name = autoExpandChoice(AIToolBuilder::from(monitor_.processes()))) {
        expanded_.insert(*name);
        rebuild();
    }
}

void AgentsPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Fills and symbols are drawn in the appearance's colours when built.
    if (event->type() == QEvent::PaletteChange && !rebuilding_) {
        rebuilding_ = true;
        rebuild();
        rebuilding_ = false;
    }
}

void AgentsPage::toggle(const std::string& tool) {
    if (!expanded_.erase(tool)) expanded_.insert(tool);
    rebuild();
}

void AgentsPage::toggleShowAll(const std::string& tool) {
    if (!showAllSessions_.erase(tool)) showAllSessions_.insert(tool);
    rebuild();
}

bool AgentsPage::idle(const AgentSession& s, TimePoint now) const {
    return AgentsModel::idle(s, monitor_.thresholds().idleMinutes, now);
}

void AgentsPage::rebuild() {
    const TimePoint now = clock_();
    // The frame stays: a new one would come on screen and scroll to its top,
    // undoing where the user had scrolled to at every reading. The old
    // sections wait hidden for deletion.
    Layouts::clear(container_->sections());
    statusCells_.clear();
    toolRows_.clear();
    openedNeed_ = 0;

    const auto model = AgentsModel::page(AIToolBuilder::from(monitor_.processes()), monitor_.processes().mcpServers,
                                         monitor_.thresholds().idleMinutes, now);
    const auto& sessions = model.sessions;
    if (auto budget = monitor_.budget())
        container_->addSection(headroomCard(SessionHeadroom(*budget, sessions, monitor_.profile().headroomReserve)));
    container_->addSection(statBoxes(model));
    if (!model.duplicates.empty()) container_->addSection(duplicateMCPCard(model.duplicates));
    for (const auto& group : model.groups) {
        container_->addSection(new SectionTitle(QString::fromStdString(AIToolKind::name(group.kind))));
        container_->addSection(table(group.tools, now));
    }
    if (model.empty) {
        auto* empty = new TintedLabel(QCoreApplication::translate("Tolvane", "Chưa thấy công cụ AI nào đang mở."),
                                      Theme::TextStyle::body, "secondaryText");
        empty->setObjectName("agentsEmpty");
        container_->addSection(empty);
    }
    container_->addSection(footer(model.offersClaude));
    measureStatusColumn();
    // Shown at once: sections left for the layout to show would be missing
    // from its next pass, and the shorter page would pull the scroll back.
    Layouts::showAll(container_->sections());
}

QLabel* AgentsPage::statusCell(const StatusLook& look) {
    auto* cell = fixedRight(look.text, statusColumn_, look.colour.toLatin1().constData());
    // Where the column gives way, a longer status takes a second line.
    cell->setWordWrap(true);
    statusCells_.push_back(cell);
    return cell;
}

void AgentsPage::measureStatusColumn() {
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

void AgentsPage::fitStatusColumn() {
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

bool AgentsPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched->objectName() == QLatin1String("toolTable")) {
        auto* table = static_cast<QWidget*>(watched);
        // The rows stand inside the table's one-pixel frame.
        if (table->isVisible() && table->width() - 2 != rowWidth_) {
            rowWidth_ = table->width() - 2;
            fitStatusColumn();
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* AgentsPage::statBoxes(const AgentsModel::Page& model) {
    auto* stats = new QWidget;
    // Three across when they fit, fewer per row in a narrow window.
    auto* statRow = new AdaptiveGridLayout(140, 10, stats);
    statRow->setContentsMargins(0, 0, 0, 0);
    // The grid places the boxes at their own height, top-aligned, when a
    // short page leaves room to spare.
    QSizePolicy statPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    statPolicy.setHeightForWidth(true);
    stats->setSizePolicy(statPolicy);
    statRow->addWidget(new StatBox(QCoreApplication::translate("Tolvane", "Phiên agent"),
                                   QString::number(model.sessions.size()), Theme::colour("primaryText"),
                                   QCoreApplication::translate("Tolvane", "Các công cụ dòng lệnh đã nhận diện")));
    statRow->addWidget(
        new StatBox(QCoreApplication::translate("Tolvane", "Phiên rảnh"), QString::number(model.idleSessions),
                    Theme::colour(model.idleSessions > 0 ? "orange" : "primaryText"),
                    QCoreApplication::translate("Tolvane", "Ít CPU trên %1 phút")
                        .arg(QString::fromStdString(Format::number(monitor_.thresholds().idleMinutes, 0)))));
    statRow->addWidget(new StatBox(QCoreApplication::translate("Tolvane", "RAM công cụ AI"),
                                   sizeText(model.toolsFootprint), Theme::colour("primaryText"),
                                   QCoreApplication::translate("Tolvane", "Gồm cả tiến trình con")));
    return stats;
}

QWidget* AgentsPage::duplicateMCPCard(const std::vector<MCPDuplicate>& duplicates) {
    auto* card = new RoundPanel({"orange", 0.08}, 10);
    card->setObjectName("duplicateMCP");
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(6);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    auto* symbol = new QLabel;
    symbol->setPixmap(Symbol::pixmap("square.stack.3d.up", Theme::colour("primaryText"), 16, devicePixelRatioF()));
    heading->addWidget(symbol);
    auto* title = new QLabel(QCoreApplication::translate("Tolvane", "MCP server chạy nhiều bản"));
    title->setFont(Theme::font(Theme::TextStyle::headline));
    heading->addWidget(title, 1);
    col->addLayout(heading);
    for (const auto& d : duplicates) {
        auto* line = new QHBoxLayout;
        // A long server name is cut rather than widening the page.
        line->addWidget(
            new ElidedLabel(
                QCoreApplication::translate("Tolvane", "%1: %2 bản").arg(QString::fromStdString(d.name)).arg(d.count),
                Theme::TextStyle::body, "primaryText"),
            1);
        line->addStretch(1);
        line->addWidget(fixedRight(sizeText(d.footprint), 80, "secondaryText"));
        col->addLayout(line);
    }
    auto* note =
        new TintedLabel(QCoreApplication::translate(
                            "Tolvane", "Nhiều phiên hoặc app có thể chạy các bản MCP riêng. Nhiều bản không "
                                       "nhất thiết là lỗi. Kiểm tra phiên đã xong hoặc MCP ít dùng để giảm RAM."),
                        Theme::TextStyle::callout, "secondaryText");
    note->setWordWrap(true);
    col->addWidget(note);
    return card;
}

QWidget* AgentsPage::footer(bool offersClaude) {
    auto* footer = new QWidget;
    auto* footRow = new QHBoxLayout(footer);
    footRow->setContentsMargins(0, 0, 0, 0);
    auto* note =
        new TintedLabel(QCoreApplication::translate(
                            "Tolvane", "“Rảnh” nghĩa là ít dùng CPU từ lúc theo dõi; phiên có thể đang chờ phản hồi. "
                                       "Kết thúc phiên tại Terminal hoặc app nơi bạn mở nó."),
                        Theme::TextStyle::callout, "secondaryText");
    note->setWordWrap(true);
    footRow->addWidget(note, 1);
    if (offersClaude) {
        auto* open = new QPushButton(QCoreApplication::translate("Tolvane", "Mở Claude"));
        open->setObjectName("openClaude");
        connect(open, &QPushButton::clicked, this, &AgentsPage::openClaude);
        footRow->addWidget(open, 0, Qt::AlignTop);
    }
    return footer;
}

QWidget* AgentsPage::headroomCard(const SessionHeadroom& h) {
    const auto look = headroomLook(h);
    const QColor colour = Theme::colour(look.colour.toStdString());
    auto* card = new RoundPanel({look.colour.toStdString(), 0.08}, 10);
    card->setObjectName("headroomCard");
    card->setProperty("colourName", look.colour);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(14);
    auto* figure = new QLabel;
    figure->setObjectName("headroomFigure");
    figure->setMinimumWidth(60);
    figure->setAlignment(Qt::AlignCenter);
    if (!look.figure.isEmpty()) {
        QFont f = Theme::font(Theme::TextStyle::figure);
        f.setPixelSize(36);
        f.setBold(true);
        figure->setFont(f);
        figure->setText(look.figure);
        QPalette p = figure->palette();
        p.setColor(QPalette::WindowText, colour);
        figure->setPalette(p);
    } else {
        figure->setPixmap(Symbol::pixmap(look.symbol, colour, 32, devicePixelRatioF()));
        figure->setProperty("symbol", QString::fromStdString(look.symbol));
    }
    row->addWidget(figure);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* headline = new QLabel(look.headline);
    headline->setObjectName("headroomHeadline");
    headline->setFont(Theme::font(Theme::TextStyle::headline));
    headline->setWordWrap(true);
    texts->addWidget(headline);
    QString detail;
    if (h.overflow > 0)
        detail = QCoreApplication::translate(
                     "Tolvane", "Các app đang cần hơn RAM máy khoảng %1. Đóng bớt phiên hoặc app không dùng trước.")
                     .arg(sizeText(h.overflow));
    else if (h.sessionCount <= 0)
        detail = QCoreApplication::translate("Tolvane",
                                             "Mỗi phiên mới cần khoảng %1, nhiều hơn phần RAM còn trống theo ước tính.")
                     .arg(sizeText(h.perSession));
    else
        detail =
            QCoreApplication::translate("Tolvane", "Mỗi phiên cần khoảng %1, RAM còn trống theo ước tính khoảng %2.")
                .arg(sizeText(h.perSession), sizeText(h.availableRAM));
    for (const QString& text :
         {detail, QCoreApplication::translate(
                      "Tolvane", "Chỉ là ước tính theo RAM các app đang cần, không bảo đảm máy không swap.")}) {
        auto* l = new TintedLabel(text, Theme::TextStyle::callout, "secondaryText");
        l->setWordWrap(true);
        texts->addWidget(l);
    }
    row->addLayout(texts, 1);
    if (look.freeRAMButton) {
        auto* button = new QPushButton(QCoreApplication::translate("Tolvane", "Dọn RAM"));
        button->setObjectName("freeRAMButton");
        button->setDefault(true);
        connect(button, &QPushButton::clicked, this, [this] { monitor_.setPage(Page::freeRAM); });
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    return card;
}

QWidget* AgentsPage::table(const std::vector<AITool>& tools, TimePoint now) {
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
        if (!expanded_.count(tool.name)) continue;
        auto sorted = tool.sessions;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.footprint > b.footprint; });
        const bool all = showAllSessions_.count(tool.name) || sorted.size() <= 10;
        const size_t shown = all ? sorted.size() : 8;
        for (size_t k = 0; k < shown; ++k) {
            col->addWidget(new Divider(44));
            col->addWidget(sessionRow(sorted[k], now));
        }
        if (sorted.size() > 10) {
            col->addWidget(new Divider(44));
            auto* more =
                new QPushButton(showAllSessions_.count(tool.name)
                                    ? QCoreApplication::translate("Tolvane", "Thu gọn")
                                    : QCoreApplication::translate("Tolvane", "Hiện cả %1 phiên").arg(sorted.size()));
            more->setObjectName("showAllSessions");
            more->setProperty("tool", QString::fromStdString(tool.name));
            more->setFlat(true);
            more->setFont(Theme::font(Theme::TextStyle::callout));
            more->setCursor(Qt::PointingHandCursor);
            more->setStyleSheet(QString("text-align: left; padding: 7px 0 7px 44px; border: none; color: %1;")
                                    .arg(palette().color(QPalette::Link).name()));
            const std::string name = tool.name;
            connect(more, &QPushButton::clicked, this, [this, name] { toggleShowAll(name); });
            col->addWidget(more);
        }
    }
    return frame;
}

QWidget* AgentsPage::toolRow(const AITool& tool, TimePoint now) {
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
        chevron->setPixmap(Symbol::pixmap(expanded_.count(tool.name) ? "chevron.down" : "chevron.right",
                                          Theme::colour("secondaryText"), 10, devicePixelRatioF()));
    line->addWidget(chevron);
    if (tool.bundlePath) {
        line->addWidget(new IconApp(QString::fromStdString(*tool.bundlePath), 22));
    } else {
        auto* icon = new QLabel;
        icon->setFixedSize(22, 22);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(Symbol::pixmap(tool.name == "Claude Code" ? "sparkles" : "terminal",
                                       Theme::colour("primaryText"), 16, devicePixelRatioF()));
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
    const auto look = toolStatus(tool, now);
    QLabel* status = statusCell(look);
    status->setObjectName("toolStatus");
    line->addWidget(status);
    // Labels inside a button would take the button's text colour.
    for (auto* label : row->findChildren<QLabel*>()) label->setForegroundRole(QPalette::WindowText);
    row->setMinimumHeight(line->sizeHint().height());
    toolRows_.push_back(row);
    const std::string key = tool.name;
    const bool hasSessions = !tool.sessions.empty();
    connect(row, &QPushButton::clicked, this, [this, key, hasSessions] {
        if (hasSessions) toggle(key);
    });
    return row;
}

QWidget* AgentsPage::sessionRow(const AgentSession& s, TimePoint now) {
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
    auto* status = statusCell(activity(s.cpu, s.lastActive, now));
    status->setObjectName("sessionStatus");
    line->addWidget(status);
    return row;
}

AgentsPage::StatusLook AgentsPage::toolStatus(const AITool& tool, TimePoint now) const {
    if (tool.isFrontmost) return {QCoreApplication::translate("Tolvane", "Đang dùng"), "green"};
    const auto idleCount =
        std::count_if(tool.sessions.begin(), tool.sessions.end(), [&](const auto& s) { return idle(s, now); });
    if (idleCount > 0) return {QCoreApplication::translate("Tolvane", "%1 rảnh").arg(idleCount), "orange"};
    return activity(tool.cpu, tool.lastActive, now);
}

AgentsPage::StatusLook AgentsPage::activity(double cpu, TimePoint lastActive, TimePoint now) const {
    const auto s = monitor_.status(cpu, lastActive, now);
    switch (s.colour) {
    case DerivedReadings::StatusColour::secondary: return {"-", "tertiaryText"};
    case DerivedReadings::StatusColour::green: return {s.text, "green"};
    case DerivedReadings::StatusColour::orange: return {s.text, "orange"};
    }
    return {s.text, "secondaryText"};
}

std::optional<QStringList> AgentsPage::execArguments(const QString& exec) {
    const auto args = platform::DesktopEntry::command(exec.toStdString());
    if (!args) return std::nullopt;
    QStringList out;
    for (const std::string& arg : *args) out << QString::fromStdString(arg);
    return out;
}

std::optional<QStringList> AgentsPage::claudeCommand(const QStringList& folders) {
    std::vector<std::string> paths;
    for (const QString& folder : folders) paths.push_back(folder.toStdString());
    const auto entry = platform::DesktopEntry::findByName(paths, "Claude");
    const auto args = entry ? entry->command() : std::nullopt;
    if (!args) return std::nullopt;
    QStringList out;
    for (const std::string& arg : *args) out << QString::fromStdString(arg);
    return out;
}

void AgentsPage::openClaude() {
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    QThreadPool::globalInstance()->start([folders] {
        auto command = claudeCommand(folders);
        if (!command) return; // no Claude app: nothing to open
        const QString program = command->takeFirst();
        QProcess::startDetached(program, *command);
    });
}

} // namespace tolvane
