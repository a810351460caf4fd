// A sheet with the design's own button texts (Qt has no Vietnamese for its
// standard buttons); "Huỷ" is the default so Enter never force-quits.
#include "shell/ForceQuitDialog.hpp"

#include "widgets/Theme.hpp"
#include "widgets/TintedLabel.hpp"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvane {

ForceQuitDialog::ForceQuitDialog(QuitCandidate candidate, std::function<void(const QuitCandidate&)> forceQuit,
                                 QWidget* parent)
    : Sheet(parent), candidate_(std::move(candidate)) {
    setObjectName("forceQuitDialog");
    setWindowTitle(title(candidate_));
    auto* content = new QWidget;
    // Room for the message in two or three lines rather than a narrow column.
    content->setMinimumWidth(400);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(10);
    auto* heading = new QLabel(title(candidate_), content);
    heading->setObjectName("forceQuitTitle");
    heading->setFont(Theme::font(Theme::TextStyle::headline));
    heading->setWordWrap(true); // a long command line must not widen the sheet
    auto* text = new TintedLabel(message(), Theme::TextStyle::body, "secondaryText", content);
    text->setObjectName("forceQuitMessage");
    text->setWordWrap(true);
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addSpacing(6);
    auto* buttons = new QDialogButtonBox(content);
    auto* confirm =
        buttons->addButton(QCoreApplication::translate("Tolvane", "Buộc thoát"), QDialogButtonBox::DestructiveRole);
    confirm->setObjectName("forceQuitConfirm");
    confirm->setAutoDefault(false);
    auto* cancel = buttons->addButton(QCoreApplication::translate("Tolvane", "Huỷ"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("forceQuitCancel");
    cancel->setDefault(true);
    layout->addWidget(buttons);
    setContent(content);
    connect(confirm, &QPushButton::clicked, this, [this, forceQuit = std::move(forceQuit)] {
        if (forceQuit) forceQuit(candidate_);
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString ForceQuitDialog::title(const QuitCandidate& candidate) {
    return QCoreApplication::translate("Tolvane", "Buộc thoát %1?").arg(QString::fromStdString(candidate.name));
}

QString ForceQuitDialog::message() {
    return QCoreApplication::translate("Tolvane",
                                       "App chưa tự đóng sau 10 giây. Buộc thoát có thể làm mất dữ liệu chưa lưu.");
}

} // namespace tolvane
