// The question asked before force-quitting a candidate that did not end on
// its own. It acts on the candidate it was opened for, whatever the Monitor's
// pending value says by the time the user answers. A sheet over the window
// it is given (call setAnchor to centre it on part of that window).
#pragma once

#include "processes/QuitCandidate.hpp"

#include "widgets/Sheet.hpp"

#include <functional>

namespace tolvane {

class ForceQuitDialog final : public Sheet {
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
