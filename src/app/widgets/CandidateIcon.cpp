// Decided on the candidate's id alone.
#include "widgets/CandidateIcon.hpp"

#include "widgets/GroupIcon.hpp"
#include "widgets/IconApp.hpp"

#include <QFileInfo>
#include <QGridLayout>

#include <cmath>

namespace tolvane {

// Chooses a quit candidate's picture once, at construction, and centres it in a fixed square.
// iconPath() returns either an application path or an empty string, and the constructor takes the
// empty string as the signal to show the category tile.
QString CandidateIcon::simulatorPath() {
    return QStringLiteral("/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app");
}

QString CandidateIcon::iconPath(const QuitCandidate& c, const QString& simulatorApp) {
    const QString id = QString::fromStdString(c.id);
    // Drops the four characters of "app:" and returns the rest without checking that it exists.
    if (id.startsWith(QLatin1String("app:"))) return id.mid(4);
    if (id == QLatin1String("simulator") && QFileInfo::exists(simulatorApp)) return simulatorApp;
    return {};
}

CandidateIcon::CandidateIcon(const QuitCandidate& candidate, int size, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("candidateIcon"));
    setFixedSize(size, size);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // At a size of 40 the category tile is 34, while an application icon gets the full 40.
    if (const QString path = iconPath(candidate); !path.isEmpty())
        grid->addWidget(new IconApp(path, size, this), 0, 0, Qt::AlignCenter);
    else grid->addWidget(new GroupIcon(candidate.group, int(std::lround(0.85 * size)), this), 0, 0, Qt::AlignCenter);
}

} // namespace tolvane
