// MCPClientsView: the rows are rebuilt from the controller whenever a
// detection or an operation ends and whenever the hub's agents change; the
// confirmation is a window-modal message box that hands the confirmed
// operation to the controller; its paths may wrap only at their slashes.
#include "settings/MCPClientsView.hpp"
#include "services/QtText.hpp"

#include "settings/ClientIcon.hpp"
#include "settings/SettingsSection.hpp"
#include "setup/MCPInstall.hpp"
#include "widgets/Panels.hpp"
#include "widgets/Spinner.hpp"
#include "widgets/StatusPill.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TintedLabel.hpp"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolvane {

namespace {

// Wide enough for a configuration path or a command on one or two lines.
constexpr int confirmationWidth = 440;

// A zero-width space after each "/" and a word joiner after each "-": a long
// path wraps between its folders, never inside a name.
QString breakablePaths(QString text) {
    // "/opt/my-app" may now break after either slash but not at the hyphen. The result is for
    // display only: the invisible characters stay in the text, so a path or command meant to be
    // copied or run must not pass through here.
    return text.replace(QLatin1Char('/'), QStringLiteral("/\u200B"))
        .replace(QLatin1Char('-'), QStringLiteral("-\u2060"));
}

// Code on a faint rounded plate, 8 around it.
class CodeBlock : public RoundPanel {
  public:
    CodeBlock(const QString& code, QWidget* parent) : RoundPanel({"primaryText", 0.05}, 6, parent) {
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(8, 8, 8, 8);
        auto* text = new QLabel(code, this);
        text->setObjectName("snippetCode");
        // Plain text keeps a "<" or "&" in the code visible instead of letting QLabel detect it as
        // rich text.
        text->setTextFormat(Qt::PlainText);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The system's fixed font brings its own size, so it takes the callout size to match the
        // labels around it.
        mono.setPointSizeF(Theme::font(Theme::TextStyle::callout).pointSizeF());
        text->setFont(mono);
        // A long path wraps at spaces instead of widening the whole settings page.
        text->setWordWrap(true);
        text->setMinimumWidth(0);
        box->addWidget(text);
    }
};

// Wrapped text that asks for no width of its own: a path in a result has no
// break point and must not widen the whole settings page.
class NarrowLabel : public TintedLabel {
  public:
    using TintedLabel::TintedLabel;
    // Only the width is given up. The height is still QLabel's own, so a layout can narrow the
    // label freely without squashing it to nothing.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    // The height follows from the width the label has now, with 300 assumed until a layout has
    // given it one. The hinted width stays 0, so the label takes what its surroundings offer.
    QSize sizeHint() const override {
        const int w = width() > 0 ? width() : 300;
        return {0, heightForWidth(w)};
    }
};

// Creates the wrapped notes of this view; `colour` names a theme colour and `name` becomes the
// object name. The parent may be null when the caller adds the note to a section right away. Plain
// text matters because results and paths can contain characters that look like markup.
QLabel* note(const QString& text, const char* colour, const char* name, QWidget* parent) {
    auto* label = new NarrowLabel(text, Theme::TextStyle::callout, colour, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The count matters only for an installed client: 2 agents give the green pill with "2", 0 gives
// the blue one. In the other states it is ignored. A kind outside the three yields empty text and
// an invalid colour.
MCPClientsView::Status MCPClientsView::status(const MCPConfigState& state, int connected) {
    switch (state.kind) {
    case MCPConfigState::Kind::installed:
        if (connected > 0)
            return {QCoreApplication::translate("Tolvane", "Đã kết nối · %1").arg(connected), Theme::colour("green")};
        return {QCoreApplication::translate("Tolvane", "Đã cài"), Theme::colour("blue")};
    case MCPConfigState::Kind::notInstalled:
        return {QCoreApplication::translate("Tolvane", "Chưa cài"), Theme::colour("secondaryText")};
    case MCPConfigState::Kind::unreadable:
        return {QCoreApplication::translate("Tolvane", "Lỗi"), Theme::colour("orange")};
    }
    return {};
}

MCPClientsView::MCPClientsView(Monitor& monitor, MCPSetupController& controller, QWidget* parent)
    : QWidget(parent), monitor_(monitor), controller_(controller) {
    setObjectName("mcpClients");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    auto* clients = new SettingsSection(
        QCoreApplication::translate("Tolvane", "Client agent trên máy này"),
        QCoreApplication::translate("Tolvane", "Cài: thêm Tolvane vào cấu hình MCP của client (hỏi trước, có sao lưu, "
                                               "ghi Nhật ký). Gỡ: chỉ xoá mục tolvane."),
        this);
    // The spinner and the two notes after it are created once and merely shown or hidden by
    // rebuild(); only the client rows are thrown away and made again.
    progress_ = new Spinner(16);
    progress_->setObjectName("scanProgress");
    clients->addRow(progress_);
    empty_ = note(QCoreApplication::translate("Tolvane", "Chưa thấy client agent nào trên máy này."), "secondaryText",
                  "noClients", nullptr);
    clients->addRow(empty_);
    missing_ = note({}, "orange", "serverMissing", nullptr);
    clients->addRow(missing_);
    // The rows get a holder of their own, so rebuild() can empty its layout without touching the
    // spinner and notes in the same section.
    auto* rowsHolder = new QWidget;
    rows_ = new QVBoxLayout(rowsHolder);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(14);
    clients->addRow(rowsHolder);
    column->addWidget(clients);

    auto* othersSection = new SettingsSection({}, {}, this);
    othersToggle_ = new QToolButton;
    othersToggle_->setObjectName("othersToggle");
    othersToggle_->setText(QCoreApplication::translate("Tolvane", "Client khác: đoạn cấu hình để chép tay"));
    othersToggle_->setAutoRaise(true);
    othersToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    othersToggle_->setIcon(Symbol::icon("chevron.right", Theme::colour("secondaryText"), 12));
    othersSection->addRow(othersToggle_);
    others_ = new QWidget;
    others_->setObjectName("otherClients");
    auto* snippets = new QVBoxLayout(others_);
    snippets->setContentsMargins(0, 6, 0, 0);
    snippets->setSpacing(10);
    // Read once, when the view is built. rebuild() does not touch the snippets, so they keep this
    // path for as long as the view lives.
    const std::string server = controller_.serverOrExpected().toStdString();
    snippets->addWidget(snippet(QCoreApplication::translate("Tolvane", "Codex: ~/.codex/config.toml"),
                                q(MCPInstall::codexSnippet(server))));
    snippets->addWidget(snippet(
        QCoreApplication::translate("Tolvane",
                                    "Cursor: ~/.cursor/mcp.json. Gemini CLI: ~/.gemini/settings.json. Antigravity: "
                                    "~/.gemini/config/mcp_config.json. Claude Desktop: "
                                    "~/.config/Claude/claude_desktop_config.json"),
        q(MCPInstall::jsonSnippet(server))));
    others_->hide();
    othersSection->addRow(others_);
    column->addWidget(othersSection);
    // Not a checkable button: a checked tool button is drawn pressed in.
    connect(othersToggle_, &QToolButton::clicked, this, [this] {
        // isHidden() reports the widget's own hidden flag. isVisible() would also be false
        // whenever a parent is not shown, and so could not tell folded from merely off screen.
        const bool open = others_->isHidden();
        others_->setVisible(open);
        othersToggle_->setIcon(
            Symbol::icon(open ? "chevron.down" : "chevron.right", Theme::colour("secondaryText"), 12));
    });

    connect(&controller_, &MCPSetupController::scanned, this, &MCPClientsView::rebuild);
    connect(&controller_, &MCPSetupController::busyChanged, this, &MCPClientsView::rebuild);
    connect(&controller_, &MCPSetupController::finished, this, &MCPClientsView::rebuild);
    connect(&monitor_, &Monitor::agentStateChanged, this, &MCPClientsView::rebuild);
    // The controller outlives the view and may already hold a scan, in which case the rows appear
    // at once; otherwise this shows the spinner.
    rebuild();
}

void MCPClientsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They start no scan; only a show made by the program does.
    if (!event->spontaneous()) controller_.scan();
}

void MCPClientsView::rebuild() {
    // takeAt() hands over the layout item but does not delete its widget, so both are deleted
    // here. The deletion is immediate, so a row's button must not trigger a rebuild from inside
    // its own click. It doesn't: the click only opens the confirmation, and the work starts from a
    // button in that box.
    while (auto* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool scanned = controller_.isScanned();
    progress_->setVisible(!scanned);
    // The note that no client was found waits for a scan, so it is not claimed before anything has
    // been looked for.
    empty_->setVisible(scanned && controller_.clients().empty());
    const QString missing = controller_.missingServerText();
    missing_->setText(missing);
    // With no clients there is nothing to install into, so the missing-server line gives way to
    // the empty note.
    missing_->setVisible(scanned && !missing.isEmpty() && !controller_.clients().empty());
    for (const auto& client : controller_.clients()) rows_->addWidget(row(client));
}

QWidget* MCPClientsView::row(const MCPClient& client) {
    const auto state = controller_.state(client.kind);
    const int connected = int(MCPClients::connected(client.kind, monitor_.agentState()).size());
    const auto busy = controller_.busy();

    auto* row = new QWidget;
    row->setObjectName("clientRow");
    row->setProperty("kind", q(client.id()));
    auto* stack = new QVBoxLayout(row);
    stack->setContentsMargins(0, 2, 0, 2);
    stack->setSpacing(4);
    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    line->addWidget(new ClientIcon(client.kind, 28, row), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* name = new QLabel(q(MCPClients::displayName(client.kind)), row);
    name->setObjectName("clientName");
    texts->addWidget(name);
    const auto pill = status(state, connected);
    auto* statePill = new StatusPill(pill.text, pill.colour, row);
    statePill->setObjectName("clientPill");
    texts->addWidget(statePill, 0, Qt::AlignLeft);
    line->addLayout(texts);
    line->addStretch(1);
    // The spinner marks just the client being worked on, while the button below is disabled in
    // every row as long as any operation runs.
    if (busy == client.kind) {
        auto* working = new Spinner(14, row);
        working->setObjectName("clientProgress");
        line->addWidget(working, 0, Qt::AlignVCenter);
    }
    const auto* manual = client.method.asManual();
    // There is no button for a configuration that could not be read, nor for a client that has to
    // be set up by hand. What remains is installed or not installed, so a false `install` below
    // means remove.
    if (state.kind != MCPConfigState::Kind::unreadable && !manual) {
        const bool install = state.kind == MCPConfigState::Kind::notInstalled;
        auto* action = new QPushButton(install ? QCoreApplication::translate("Tolvane", "Cài")
                                               : QCoreApplication::translate("Tolvane", "Gỡ"),
                                       row);
        action->setObjectName("clientAction");
        // Installing needs a server to point the client at, removing does not: with no server
        // found, an installed client can still be removed.
        action->setEnabled(!busy && !(install && !controller_.server()));
        // The client is captured by value because the click comes after row() has returned, when
        // the reference it was given may no longer be valid.
        connect(action, &QPushButton::clicked, this, [this, client, install] { ask(client, install); });
        line->addWidget(action, 0, Qt::AlignVCenter);
    }
    stack->addLayout(line);
    if (state.kind == MCPConfigState::Kind::unreadable)
        stack->addWidget(
            note(QCoreApplication::translate("Tolvane", "Không đọc được cấu hình. App không ghi vào tệp này."),
                 "secondaryText", "unreadableNote", row));
    else if (manual && !manual->add.empty()) {
        // The app can't run a tool it did not find; the user's terminal, with
        // the user's PATH, can.
        const bool install = state.kind == MCPConfigState::Kind::notInstalled;
        const QString tool = q(manual->add.front());
        const QString label =
            install ? QCoreApplication::translate(
                          "Tolvane", "Không tìm thấy lệnh %1 trên máy này. Chạy lệnh sau trong terminal để cài:")
                          .arg(tool)
                    : QCoreApplication::translate(
                          "Tolvane", "Không tìm thấy lệnh %1 trên máy này. Chạy lệnh sau trong terminal để gỡ:")
                          .arg(tool);
        // The command follows the same `install` flag as the label, so the wording and the line to
        // run agree.
        stack->addWidget(copyable(label, q(MCPInstall::shellLine(install ? manual->add : manual->remove)),
                                  "terminalCommand", "copyCommand"));
    }
    // The result is held by the controller and not by the row, so it is still shown after a
    // rebuild has replaced the row's widgets.
    if (const auto result = controller_.result(client.kind)) {
        auto* text = note(*result, "secondaryText", "clientResult", row);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        stack->addWidget(text);
    }
    return row;
}

void MCPClientsView::ask(const MCPClient& client, bool install) {
    if (confirm_) return; // one operation awaits an answer at a time
    // One copied value supplies the title, the detail and the operation itself. What gets
    // performed is therefore what the user read, even if the rows change while the box is open.
    const MCPSetupController::Pending pending{client, install};
    // The parent is the view, not the row that was clicked: a rebuild deletes the rows and would
    // take the open box with them.
    auto* box = new QMessageBox(QMessageBox::NoIcon, controller_.title(pending), controller_.title(pending),
                                QMessageBox::NoButton, this);
    box->setObjectName("mcpConfirm");
    box->setProperty("pending", pending.id());
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(breakablePaths(controller_.detail(pending)));
    // The backup note holds "<giờ>", which must not be read as markup. The box
    // sizes itself to its narrowest line; a path and a command need more room.
    if (auto* informative = box->findChild<QLabel*>("qt_msgbox_informativelabel")) {
        // The label is found by the name Qt gives it internally and must be looked up after
        // setInformativeText(), which creates it. If a Qt build names it differently, the box
        // still works, just without these two adjustments.
        informative->setTextFormat(Qt::PlainText);
        informative->setMinimumWidth(confirmationWidth);
    }
    // Closing deletes the box, which resets the QPointer confirm_ to null by itself. That is what
    // lets the next ask() pass its first check.
    box->setAttribute(Qt::WA_DeleteOnClose);
    auto* action = box->addButton(install ? QCoreApplication::translate("Tolvane", "Cài")
                                          : QCoreApplication::translate("Tolvane", "Gỡ"),
                                  QMessageBox::AcceptRole);
    action->setObjectName("confirmAction");
    auto* cancel = box->addButton(QCoreApplication::translate("Tolvane", "Huỷ"), QMessageBox::RejectRole);
    cancel->setObjectName("confirmCancel");
    // Pressing Enter right away cancels, so changing a client's configuration takes a deliberate
    // choice.
    box->setDefaultButton(cancel);
    // This is the one path from the box to the controller; cancelling or closing the box performs
    // nothing.
    connect(action, &QPushButton::clicked, this, [this, pending] { controller_.perform(pending); });
    confirm_ = box;
    // open() returns at once instead of waiting for an answer as exec() would, so scans and
    // rebuilds continue behind the box.
    box->open();
}

QWidget* MCPClientsView::snippet(const QString& label, const QString& code) {
    return copyable(label, code, "snippet", "copySnippet");
}

// The block is created without a parent and belongs to the caller until it is put into a layout.
// `name` and `copyName` become object names that tell terminal commands from snippets.
QWidget* MCPClientsView::copyable(const QString& label, const QString& code, const char* name, const char* copyName) {
    auto* block = new QWidget;
    block->setObjectName(name);
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->addWidget(note(label, "secondaryText", "snippetLabel", block), 1);
    auto* copy = new QPushButton(QCoreApplication::translate("Tolvane", "Chép"), block);
    copy->setObjectName(copyName);
    // The button copies the captured string, not the text of the label, so the wrapping on screen
    // does not affect what is pasted.
    connect(copy, &QPushButton::clicked, this, [code] {
        QGuiApplication::clipboard()->clear();
        QGuiApplication::clipboard()->setText(code);
    });
    head->addWidget(copy, 0, Qt::AlignTop);
    stack->addLayout(head);
    stack->addWidget(new CodeBlock(code, block));
    return block;
}

} // namespace tolvane
