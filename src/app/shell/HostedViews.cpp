// The stand-ins: the least each host needs to show and to be closed.
#include "shell/HostedViews.hpp"

#include "base/Format.hpp"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvane::HostedViews {

namespace {

QPushButton* button(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

QWidget* standInPalette(Monitor&) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(new QLabel(QCoreApplication::translate("Tolvane", "Bảng lệnh…"), box));
    return box;
}

QWidget* standInWelcome(Monitor& monitor) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(new QLabel(QCoreApplication::translate("Tolvane", "Chào mừng đến với Tolvane"), box));
    auto* close = button(QCoreApplication::translate("Tolvane", "Đóng"), "welcomeClose", box);
    // Closing means clearing the flag in the Monitor; the box does not delete itself. With the box
    // as context, the handler goes when the box does.
    QObject::connect(close, &QPushButton::clicked, box, [&monitor] { monitor.setShowWelcome(false); });
    layout->addWidget(close, 0, Qt::AlignRight);
    return box;
}

QWidget* standInQuitConfirmation(Monitor& monitor, const std::vector<QuitCandidate>& items) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    for (const QuitCandidate& c : items) layout->addWidget(new QLabel(QString::fromStdString(c.name), box));
    auto* cancel = button(QCoreApplication::translate("Tolvane", "Huỷ"), "quitCancel", box);
    // An empty optional takes back the pending question.
    QObject::connect(cancel, &QPushButton::clicked, box, [&monitor] { monitor.setPendingConfirmation(std::nullopt); });
    layout->addWidget(cancel, 0, Qt::AlignRight);
    return box;
}

QWidget* standInResultCard(Monitor&, const FreedSummary& summary, std::function<void()> close,
                           std::function<void()> openLog) {
    auto* box = new QWidget;
    // The host lays the card over the page on a bare wrapper.
    box->setAutoFillBackground(true);
    // Automatic filling paints with the widget's background role, so this line decides which
    // palette colour lies behind the text.
    box->setBackgroundRole(QPalette::Base);
    auto* layout = new QHBoxLayout(box);
    layout->addWidget(new QLabel(QCoreApplication::translate("Tolvane", "Đã giải phóng %1")
                                     .arg(QString::fromStdString(Format::bytes(summary.bytes))),
                                 box),
                      1);
    auto* log = button(QCoreApplication::translate("Tolvane", "Nhật ký"), "resultCardLog", box);
    auto* done = button(QCoreApplication::translate("Tolvane", "Đóng"), "resultCardClose", box);
    // The callbacks are moved into the connections and live as long as these do. Both must hold a
    // callable, since clicking calls them unchecked.
    QObject::connect(log, &QPushButton::clicked, box, std::move(openLog));
    QObject::connect(done, &QPushButton::clicked, box, std::move(close));
    layout->addWidget(log);
    layout->addWidget(done);
    return box;
}

} // namespace

PaletteMaker& palette() {
    static PaletteMaker maker = standInPalette;
    return maker;
}

WelcomeMaker& welcome() {
    static WelcomeMaker maker = standInWelcome;
    return maker;
}

QuitConfirmationMaker& quitConfirmation() {
    static QuitConfirmationMaker maker = standInQuitConfirmation;
    return maker;
}

ResultCardMaker& resultCard() {
    static ResultCardMaker maker = standInResultCard;
    return maker;
}

} // namespace tolvane::HostedViews
