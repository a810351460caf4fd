// The inbox page: every stored in-app notification, newest first, with its
// level, time and end, and buttons to mark it read or open its page. Also the
// time text shared with the popover's inbox strip.
#pragma once

#include "base/Time.hpp"
#include "services/Page.hpp"
#include "services/Inbox.hpp"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLayout;
class QPushButton;
class QVBoxLayout;

namespace tolvane {

class Monitor;

namespace InboxTexts {
// "HH:mm" when the date falls on today (the local calendar of `now`, the wall
// clock by default), else "HH:mm · dd/MM"; en_GB rules in English, vi_VN otherwise.
QString time(TimePoint date, std::optional<TimePoint> now = std::nullopt);
// Red for level 2, green for 0, orange for anything else.
QColor levelColour(int level);
// The entry's page; the overview for a raw value that names no page.
Page destination(const InboxEntry& entry);
// The settings tab the entry's link opens on, as stored under the settings
// tab key: the notices filed for the settings page are about sharing with
// agents (a slot held too long, a damaged hub file), whose controls are on the
// "Agent AI" tab. None for the other pages.
std::optional<QString> settingsTab(const InboxEntry& entry);
} // namespace InboxTexts

class InboxPage : public QWidget {
    Q_OBJECT
  public:
    InboxPage(Monitor& monitor, Inbox& inbox, QWidget* parent = nullptr);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void rebuild();
    // One entry's row, in parts: its level's icon, its title, time and body
    // in a column, and under them its end and links.
    QWidget* row(const InboxEntry& entry);
    QLabel* rowIcon(const InboxEntry& entry, const QColor& colour, QWidget* row) const;
    static QVBoxLayout* rowTexts(const InboxEntry& entry, QWidget* row);
    QLayout* rowActions(const InboxEntry& entry, QWidget* row);

    Monitor& monitor_;
    Inbox& inbox_;
    QLabel* header_ = nullptr;
    QPushButton* markAll_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    QWidget* body_ = nullptr;
    bool rebuilding_ = false;
};

} // namespace tolvane
