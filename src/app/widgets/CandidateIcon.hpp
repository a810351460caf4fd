// The icon of a quit candidate: an application's own icon for "app:" ids,
// otherwise the tile of its work category at 85 % of the size.
#pragma once

#include "processes/QuitCandidate.hpp"

#include <QString>
#include <QWidget>

namespace tolvane {

class CandidateIcon : public QWidget {
    Q_OBJECT
  public:
    // A fixed `size` × `size` frame.
    CandidateIcon(const QuitCandidate& candidate, int size, QWidget* parent = nullptr);

    // The application path the icon is drawn from, or empty when the category
    // tile is drawn ("app:<path>", or "simulator" when `simulatorApp` exists).
    static QString iconPath(const QuitCandidate& candidate, const QString& simulatorApp = simulatorPath());
    static QString simulatorPath();
};

} // namespace tolvane
