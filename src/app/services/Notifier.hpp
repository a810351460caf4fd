// The words, the inbox entry and the desktop notification of every piece of
// news the monitor raises. Desktop notifications go to the freedesktop
// notification service on the session bus, reached at the first send; without
// a bus or a service only the inbox entries are made.
#pragma once

#include "services/NoticeText.hpp"
#include "services/Page.hpp"
#include "processes/Suggestion.hpp"
#include "readings/SystemMetrics.hpp"
#include "readings/Thresholds.hpp"

#include <QObject>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace tolvane {

class Inbox;

class Notifier final : public QObject {
    Q_OBJECT
  public:
    explicit Notifier(Inbox& inbox, QObject* parent = nullptr);
    ~Notifier() override;

    // The bus to reach at the first send (tests run a private one); empty, the
    // default, is the session bus. Has no effect after the first send.
    void setBusAddress(const QString& address);

    void gui(Metric metric, Level level, const SystemSnapshot& system, int sessionCount,
             const std::vector<Suggestion>& suggestions);
    // `suspect` as the recorders store it.
    void freezeWarning(double swapMBPerMin, int windowSeconds, int pressure, const std::string& suspect);
    void incident(const NoticeText& title, const NoticeText& body);
    void info(const NoticeText& title, const NoticeText& body, bool bell);
    // Posts one desktop notification; replaces the earlier one of the same id.
    void send(const QString& id, const QString& title, const QString& body, bool loud);
    // Adds an inbox entry after the current event-loop work.
    void record(Level level, const NoticeText& title, const NoticeText& body, Page page, std::optional<Metric> metric,
                bool alreadyOver);

    // Texts (pure): as stored, and as shown now.
    static NoticeText alertTitleText(Metric metric, Level level);
    static QString alertTitle(Metric metric, Level level) { return alertTitleText(metric, level).shown(); }
    static Page alertPage(Metric metric);
    // The slow-machine notice names memory pressure first when it is raised,
    // since pressure alone raises it.
    static NoticeText message(Metric metric, const SystemSnapshot& system, int sessionCount,
                              const std::vector<Suggestion>& suggestions);
    static QString messageText(Metric metric, const SystemSnapshot& system, int sessionCount,
                               const std::vector<Suggestion>& suggestions) {
        return message(metric, system, sessionCount, suggestions).shown();
    }
    static NoticeText freezeWarningNotice(double swapMBPerMin, int windowSeconds, int pressure,
                                          const std::string& suspect);
    static QString freezeWarningText(double swapMBPerMin, int windowSeconds, int pressure, const std::string& suspect) {
        return freezeWarningNotice(swapMBPerMin, windowSeconds, pressure, suspect).shown();
    }
    static QString infoID(const QString& title);

  Q_SIGNALS:
    // The user clicked one of our notifications.
    void openFreeRAM();

  private Q_SLOTS:
    // The notification server's signal: the user clicked a notification.
    void actionInvoked(uint serverID, const QString& action);

  private:
    struct Bus;
    void reachBus();
    void post(const QString& id, const QString& title, const QString& body, bool loud);

    Inbox& inbox_;
    QString busAddress_;
    Bus* bus_ = nullptr; // created at the first send
};

} // namespace tolvane
