// The question asked before force-quitting a candidate that did not end on
// its own. It acts on the candidate it was opened for, whatever the Monitor's
// pending value says by the time the user answers.
#pragma once

#include "processes/QuitCandidate.hpp"

#include <QDialog>

#include <functional>

namespace tolvane {

class ForceQuitDialog final : public QDialog {
    Q_OBJECT
  public:
    ForceQuitDialog(QuitCandidate candidate, std::function<void(const QuitCandidate&)> forceQuit,
                    QWidget* parent = nullptr);
    const QuitCandidate& candidate() const { return candidate_; }

    static QString title(const QuitCandidate& candidate);
    static QString message();

  private:
    QuitCandidate candidate_;
};

} // namespace tolvane
