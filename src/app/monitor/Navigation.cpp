// The navigation state's setters and their change signals.
#include "monitor/Navigation.hpp"

namespace tolvane {

// The new page is stored before the signal goes out, so a directly connected slot that calls
// page() already reads it.
void Navigation::setPage(Page page) {
    if (page == page_) return;
    page_ = page;
    Q_EMIT pageChanged();
}

void Navigation::setShowPalette(bool show) {
    if (show == showPalette_) return;
    showPalette_ = show;
    Q_EMIT showPaletteChanged();
}

void Navigation::setShowWelcome(bool show) {
    if (show == showWelcome_) return;
    showWelcome_ = show;
    Q_EMIT showWelcomeChanged();
}

// No comparison with the old value, unlike the setters above. An empty optional clears the pending
// question and is announced like a new one.
void Navigation::setPendingConfirmation(std::optional<std::vector<QuitCandidate>> candidates) {
    pendingConfirmation_ = std::move(candidates);
    Q_EMIT pendingConfirmationChanged();
}

void Navigation::setPendingForceQuit(std::optional<QuitCandidate> candidate) {
    pendingForceQuit_ = std::move(candidate);
    Q_EMIT pendingForceQuitChanged();
}

// Takes the ids as given: an empty optional and an empty set remain different values for the
// reader.
void Navigation::setFreeRAMPreselect(std::optional<std::set<std::string>> ids) {
    freeRAMPreselect_ = std::move(ids);
    Q_EMIT freeRAMPreselectChanged();
}

} // namespace tolvane
