// The words, the inbox entry and the desktop notification of every piece of
// news the monitor raises. Desktop notifications go to the freedesktop
// notification service on the session bus, reached at the first send; without
// a bus or a service only the inbox entries are made.
#pragma once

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
    void freezeWarning(double swapMBPerMin, int windowSeconds, int pressure, const QString& suspect);
    void incident(const QString& title, const QString& body);
    void info(const QString& title, const QString& body, bool bell);
    // Posts one desktop notification; replaces the earlier one of the same id.
    void send(const QString& id, const QString& title, const QString& body, bool loud);
    // Adds an inbox entry after the current event-loop work.
    void record(Level level, const QString& title, const QString& body, Page page, std::optional<Metric> metric,
                bool alreadyOver);

    // Texts (pure).
    static QString alertTitle(Metric metric, Level level);
    static Page alertPage(Metric metric);
    static QString messageText(Metric metric, const SystemSnapshot& system, int sessionCount,
                               const std::vector<Suggestion>& suggestions);
    static QString freezeWarningText(double swapMBPerMin, int windowSeconds, int pressure, const QString& suspect);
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
