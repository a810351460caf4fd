// A plain dialog with the design's own button texts (Qt has no Vietnamese for
// its standard buttons); "Huỷ" is the default so Enter never force-quits.
#include "shell/ForceQuitDialog.hpp"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvane {

ForceQuitDialog::ForceQuitDialog(QuitCandidate candidate, std::function<void(const QuitCandidate&)> forceQuit,
                                 QWidget* parent)
    : QDialog(parent), candidate_(std::move(candidate)) {
    setObjectName("forceQuitDialog");
    setWindowTitle(title(candidate_));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title(candidate_), this);
    heading->setObjectName("forceQuitTitle");
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto* text = new QLabel(message(), this);
    text->setWordWrap(true);
    layout->addWidget(heading);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(this);
    auto* confirm =
        buttons->addButton(QCoreApplication::translate("Tolvane", "Buộc thoát"), QDialogButtonBox::DestructiveRole);
    confirm->setObjectName("forceQuitConfirm");
    confirm->setAutoDefault(false);
    auto* cancel = buttons->addButton(QCoreApplication::translate("Tolvane", "Huỷ"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("forceQuitCancel");
    cancel->setDefault(true);
    layout->addWidget(buttons);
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
