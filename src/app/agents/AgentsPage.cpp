// AgentsPage: rebuilt from the Monitor on every change of its processes,
// budget or thresholds and on a change of appearance; the expanded rows and
// the scroll position are view state kept across rebuilds, which replace the
// sections inside one lasting page frame. The replaced sections are deleted
// later, as the row whose click caused the rebuild is still on the stack.
// "Mở Claude" shows only where the Claude app is found, looked for again at
// every visit; the lookup and the start run on a pool thread so that neither
// showing the page nor a click waits on the disk, and a start that fails says
// so under the button.
#include "agents/AgentsPage.hpp"
#include "agents/AgentsModel.hpp"
#include "agents/ClaudeApp.hpp"
#include "monitor/Advice.hpp"
#include "services/QtText.hpp"

#include "base/Format.hpp"
#include "platform/DesktopEntry.hpp"
#include "widgets/Layouts.hpp"
#include "widgets/PageContainer.hpp"
#include "widgets/Panels.hpp"
#include "widgets/SectionTitle.hpp"
#include "widgets/AdaptiveGridLayout.hpp"
#include "widgets/StatBox.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/TableColumns.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TintedLabel.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>
#include <functional>

namespace tolvane {

namespace {

QString sizeText(uint64_t bytes) { return QString::fromStdString(Format::bytes(bytes, 1)); }

} // namespace

AgentsPage::AgentsPage(Monitor& monitor, std::function<TimePoint()> clock, QWidget* parent)
    : QWidget(parent), monitor_(monitor), clock_(clock ? std::move(clock) : Time::now), tables_(*this, monitor) {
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
    // A new visit starts without the last one's failure, and the app may
    // have been installed or removed since.
    if (claudeFailed_) showClaude(claudeFound_, false);
    lookForClaude();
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
    tables_.clear();

    const auto model = AgentsModel::page(AIToolBuilder::from(monitor_.processes()), monitor_.processes().mcpServers,
                                         monitor_.thresholds().idleMinutes, now);
    const auto& sessions = model.sessions;
    if (auto budget = monitor_.budget())
        container_->addSection(headroomCard(SessionHeadroom(*budget, sessions, monitor_.profile().headroomReserve)));
    container_->addSection(statBoxes(model));
    if (!model.duplicates.empty()) container_->addSection(duplicateMCPCard(model.duplicates));
    for (const auto& group : model.groups) {
        container_->addSection(new SectionTitle(QString::fromStdString(AIToolKind::name(group.kind))));
        container_->addSection(tables_.table(group.tools, now));
    }
    if (model.empty) {
        auto* empty = new TintedLabel(QCoreApplication::translate("Tolvane", "Chưa thấy công cụ AI nào đang mở."),
                                      Theme::TextStyle::body, "secondaryText");
        empty->setObjectName("agentsEmpty");
        container_->addSection(empty);
    }
    offersClaude_ = model.offersClaude;
    container_->addSection(footer());
    tables_.measureStatusColumn();
    // Shown at once: sections left for the layout to show would be missing
    // from its next pass, and the shorter page would pull the scroll back.
    Layouts::showAll(container_->sections());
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
        line->addWidget(AgentsToolTable::fixedRight(sizeText(d.footprint), 80, "secondaryText"));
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

QWidget* AgentsPage::footer() {
    auto* footer = new QWidget;
    auto* footRow = new QHBoxLayout(footer);
    footRow->setContentsMargins(0, 0, 0, 0);
    auto* note =
        new TintedLabel(QCoreApplication::translate(
                            "Tolvane", "“Rảnh” nghĩa là ít dùng CPU từ lúc theo dõi; phiên có thể đang chờ phản hồi. "
                                       "Kết thúc phiên tại Terminal hoặc app nơi bạn mở nó."),
                        Theme::TextStyle::callout, "secondaryText");
    note->setWordWrap(true);
    if (!claudeFailed_) {
        footRow->addWidget(note, 1);
    } else {
        auto* texts = new QVBoxLayout;
        texts->setSpacing(6);
        texts->addWidget(note);
        auto* error = new TintedLabel(QCoreApplication::translate("Tolvane", "Không mở được app Claude."),
                                      Theme::TextStyle::callout, "red");
        error->setObjectName("openClaudeError");
        error->setWordWrap(true);
        texts->addWidget(error);
        footRow->addLayout(texts, 1);
    }
    if (offersClaude_ && claudeFound_) {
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
    const auto args = ClaudeApp::entryCommand(paths);
    if (!args) return std::nullopt;
    QStringList out;
    for (const std::string& arg : *args) out << QString::fromStdString(arg);
    return out;
}

void AgentsPage::lookForClaude() {
    auto* watcher = new QFutureWatcher<bool>(this);
    const unsigned lookup = ++claudeLookups_;
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, lookup] {
        watcher->deleteLater();
        // A later lookup, or a start, has the newer answer.
        if (lookup != claudeLookups_) return;
        showClaude(watcher->result(), claudeFailed_);
    });
    watcher->setFuture(QtConcurrent::run(
        [environment = ClaudeApp::Environment::current()] { return ClaudeApp::command(environment).has_value(); }));
}

void AgentsPage::openClaude() {
    struct Start {
        bool found = false;
        bool started = false;
    };
    auto* watcher = new QFutureWatcher<Start>(this);
    const unsigned lookup = ++claudeLookups_;
    connect(watcher, &QFutureWatcher<Start>::finished, this, [this, watcher, lookup] {
        watcher->deleteLater();
        const Start start = watcher->result();
        showClaude(lookup == claudeLookups_ ? start.found : claudeFound_, !start.started);
    });
    // Looked for anew: the app may have gone since the page was shown.
    watcher->setFuture(QtConcurrent::run([environment = ClaudeApp::Environment::current()] {
        auto command = ClaudeApp::command(environment);
        if (!command) return Start{};
        QStringList args;
        for (const std::string& arg : *command) args << QString::fromStdString(arg);
        const QString program = args.takeFirst();
        return Start{true, QProcess::startDetached(program, args)};
    }));
}

void AgentsPage::showClaude(bool found, bool failed) {
    if (found == claudeFound_ && failed == claudeFailed_) return;
    claudeFound_ = found;
    claudeFailed_ = failed;
    rebuild();
}

} // namespace tolvane
