// Where the user is in the app's windows: the main window's page, the
// command palette and the welcome sheet, the quit confirmations that wait for
// an answer, and the candidates the free-RAM page opens with. Plain state
// with one signal per field; the Monitor publishes it and reacts to a page
// change itself.
#pragma once

#include "services/Page.hpp"
#include "processes/QuitCandidate.hpp"

#include <QObject>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tolvane {

class Navigation final : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    Page page() const { return page_; }
    // Emits only on a change.
    void setPage(Page page);
    bool showPalette() const { return showPalette_; }
    void setShowPalette(bool show);
    bool showWelcome() const { return showWelcome_; }
    void setShowWelcome(bool show);
    // These three emit on every call: setting the same value again reopens what it shows.
    const std::optional<std::vector<QuitCandidate>>& pendingConfirmation() const { return pendingConfirmation_; }
    void setPendingConfirmation(std::optional<std::vector<QuitCandidate>> candidates);
    const std::optional<QuitCandidate>& pendingForceQuit() const { return pendingForceQuit_; }
    void setPendingForceQuit(std::optional<QuitCandidate> candidate);
    const std::optional<std::set<std::string>>& freeRAMPreselect() const { return freeRAMPreselect_; }
    void setFreeRAMPreselect(std::optional<std::set<std::string>> ids);

  Q_SIGNALS:
    void pageChanged();
    void showPaletteChanged();
    void showWelcomeChanged();
    void pendingConfirmationChanged();
    void pendingForceQuitChanged();
    void freeRAMPreselectChanged();

  private:
    Page page_ = Page::overview;
    bool showPalette_ = false;
    bool showWelcome_ = false;
    std::optional<std::vector<QuitCandidate>> pendingConfirmation_;
    std::optional<QuitCandidate> pendingForceQuit_;
    std::optional<std::set<std::string>> freeRAMPreselect_;
};

} // namespace tolvane
