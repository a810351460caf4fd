// The popover's inbox strip: the newest unread entry whose condition has not
// ended, with the count of the other unread entries; a click marks it read
// and opens its page, the close button only marks it read. Hidden when there
// is nothing to show.
#pragma once

#include "services/Page.hpp"
#include "services/Inbox.hpp"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace tolvane {

class TintedLabel;

class InboxStrip : public QWidget {
    Q_OBJECT
  public:
    // The entry's page, and the settings tab to show first when it names one.
    using Open = std::function<void(Page, const std::optional<QString>& settingsTab)>;
    InboxStrip(Inbox& inbox, Open open, QWidget* parent = nullptr);

    // The entry shown: the first unread one without resolvedAt.
    static std::optional<InboxEntry> shown(const Inbox& inbox);
    // "+N" for N other unread entries (resolved or not); empty below two unread.
    static QString moreText(const Inbox& inbox);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void refresh();

    Inbox& inbox_;
    Open open_;
    std::optional<InboxEntry> entry_;
    QLabel* icon_ = nullptr;
    TintedLabel* title_ = nullptr;
    TintedLabel* detail_ = nullptr;
    QLabel* more_ = nullptr;
    QToolButton* close_ = nullptr;
};

} // namespace tolvane
