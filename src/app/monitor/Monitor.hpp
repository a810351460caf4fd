// The application's one model: reads the machine on two timers, keeps the
// measurement log and the incident record, evaluates levels, candidates and
// advice, raises alerts, shares the machine status with agents, and offers
// the pages their readings. The quit batches (QuitBatch), the machine scans
// (MachineScans) and the navigation state (Navigation) are parts it owns and
// publishes as its own. Lives on the GUI thread; the process analysis runs on
// one worker thread, the disk and launch-item reads and the quits on the
// thread pool, and every result comes back through a queued call that is
// dropped once its receiver is gone.
#pragma once

#include "monitor/Advice.hpp"
#include "monitor/AgentSharing.hpp"
#include "monitor/DerivedReadings.hpp"
#include "monitor/MachineScans.hpp"
#include "monitor/Navigation.hpp"
#include "monitor/QuitBatch.hpp"
#include "services/Page.hpp"
#include "base/Time.hpp"
#include "hub/AgentHub.hpp"
#include "hub/HubChecks.hpp"
#include "hub/HubRecords.hpp"
#include "inventory/BackgroundItemReader.hpp"
#include "inventory/DiskScanner.hpp"
#include "inventory/HardwareInfo.hpp"
#include "inventory/HardwareScanner.hpp"
#include "inventory/OptimizationProfile.hpp"
#include "measurements/BlackBox.hpp"
#include "measurements/FreezeForecast.hpp"
#include "measurements/MeasurementRecorder.hpp"
#include "processes/ProcessSnapshot.hpp"
#include "processes/QuitCandidate.hpp"
#include "processes/RAMBudget.hpp"
#include "processes/Suggestion.hpp"
#include "readings/MeasuredDrop.hpp"
#include "readings/SystemMetrics.hpp"
#include "readings/Thresholds.hpp"
#include "readings/VMStats.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QThread;

namespace tolvane {

class Inbox;
class Notifier;
class Settings;

// One point per successful system reading.
struct HistoryPoint {
    TimePoint timestamp = 0;
    double swapGB = 0;
    double ramRatio = 0; // (app + wired + compressed) / total, at most 1
    double load = 0;     // 1-minute load average
    uint64_t wired = 0;
    bool operator==(const HistoryPoint&) const = default;

    static HistoryPoint from(const SystemSnapshot& snapshot);
};

class Monitor final : public QObject {
    Q_OBJECT
  public:
    // What the Monitor reads the machine with. Tests (and screenshots) give
    // their own; the defaults read this machine.
    struct Sources {
        std::function<std::optional<SystemSnapshot>(std::optional<Disk>)> readSystem;
        std::function<std::optional<VMCounters>()> readCounters;
        std::function<Disk()> readDisk; // free space of "/"; may block, runs on the pool
        // Runs on the analysis thread, one call at a time.
        // Runs on the analysis thread: one reading of the process table, the
        // running apps found among its records (`frontmost` marked) and the analysis.
        std::function<ProcessSnapshot(std::optional<pid_t> frontmost, TimePoint)> analyse;
        std::function<std::optional<pid_t>()> frontmost; // GUI thread
        std::function<TimePoint()> clock;
        std::function<HardwareInfo()> scanHardware;
        std::function<HardwareScanner::Quick()> quickHardware;
        std::function<std::vector<BackgroundItem>()> readBackgroundItems;
        // The size of one catalog folder, asked for each in turn by a disk
        // scan; runs on the pool and should give up when `shouldStop` says so.
        std::function<std::optional<std::uint64_t>(const std::string& path, const DiskScanner::StopTest& shouldStop)>
            measureDiskItem;
        // The settings file; every other file follows HOME (and the two
        // override variables), which `home`, when given, replaces for the process.
        QString settingsFile;
        std::optional<QString> home;
        // The hub's probes of agent processes; the live ones by default.
        std::optional<HubChecks> hubChecks;
        // The GUI thread's latest lag; the responsiveness probe's by default.
        std::function<double()> mainLag;
        // Seconds the GUI thread may wait for the agent hub's lock.
        double hubLockWait = 2.0;
        // How candidates are quit and memory is measured; ProcessActions and
        // MemoryReading by default. The waits are the designed ones unless a
        // test shortens them.
        std::function<ProcessActions::Found(const QuitCandidate&)> quit;
        std::function<ProcessActions::Found(const QuitCandidate&)> forceQuit;
        std::function<bool(const QuitCandidate&)> isRunning;
        // Whether every process a candidate names has ended: what the quit
        // confirmation greys an item for.
        std::function<bool(const QuitCandidate&)> hasEnded;
        std::function<std::optional<MemoryReading>()> readMemory;
        double quitCheckInterval = 1; // seconds between the ten checks
        double forceQuitWait = 2;     // seconds before the one check
        double remeasureDelay = MeasuredDrop::delay;
        // Whether sleep and wake are watched on the system bus.
        bool watchSleep = true;

        static Sources live();
    };

    explicit Monitor(Sources sources = Sources::live(), QObject* parent = nullptr);
    ~Monitor() override;

    // ---- Published state ----
    const std::optional<SystemSnapshot>& system() const { return system_; }
    const ProcessSnapshot& processes() const { return processes_; }
    const std::vector<HistoryPoint>& history() const { return history_; }
    const std::map<Metric, Level>& levels() const { return levels_; }
    const std::vector<Suggestion>& suggestions() const { return suggestions_; }
    const std::vector<DiskItem>& disk() const { return machine_->disk(); }
    bool scanningDisk() const { return machine_->scanningDisk(); }
    std::optional<TimePoint> lastDiskScan() const { return machine_->lastDiskScan(); }
    const std::vector<BackgroundItem>& backgroundItems() const { return machine_->backgroundItems(); }
    Page page() const { return navigation_->page(); }
    void setPage(Page page);
    bool showPalette() const { return navigation_->showPalette(); }
    void setShowPalette(bool show) { navigation_->setShowPalette(show); }
    const std::vector<QuitCandidate>& candidates() const { return candidates_; }
    const std::optional<std::vector<QuitCandidate>>& pendingConfirmation() const {
        return navigation_->pendingConfirmation();
    }
    void setPendingConfirmation(std::optional<std::vector<QuitCandidate>> candidates) {
        navigation_->setPendingConfirmation(std::move(candidates));
    }
    const std::optional<std::set<std::string>>& freeRAMPreselect() const { return navigation_->freeRAMPreselect(); }
    void setFreeRAMPreselect(std::optional<std::set<std::string>> ids) {
        navigation_->setFreeRAMPreselect(std::move(ids));
    }
    bool showWelcome() const { return navigation_->showWelcome(); }
    void setShowWelcome(bool show) { navigation_->setShowWelcome(show); }
    const std::set<std::string>& keptIDs() const { return keptIDs_; }
    const std::vector<OverdueSlot>& overdueSlots() const { return agents_->overdueSlots(); }
    const std::optional<FreedSummary>& lastFreed() const { return quits_->lastFreed(); }
    void setLastFreed(std::optional<FreedSummary> summary) { quits_->setLastFreed(std::move(summary)); }
    const std::optional<QuitCandidate>& pendingForceQuit() const { return navigation_->pendingForceQuit(); }
    void setPendingForceQuit(std::optional<QuitCandidate> candidate) {
        navigation_->setPendingForceQuit(std::move(candidate));
    }
    const std::map<std::string, ActionState>& actionStates() const { return quits_->actionStates(); }
    // The user's settings as stored. They are written through settings() only;
    // each write reaches here and is announced by its signal.
    const Thresholds& thresholds() const { return thresholds_; }
    MenuBarStyle menuBarStyle() const;
    bool sendNotifications() const;
    const AgentPolicy& agentPolicy() const { return agents_->policy(); }
    // Stores the policy in policy.json. False when it could not be saved: the
    // published policy is then the one read back from the file.
    bool setAgentPolicy(const AgentPolicy& policy) { return agents_->setPolicy(policy); }
    const HubState& agentState() const { return agents_->state(); }
    const HardwareInfo& hardware() const { return machine_->hardware(); }
    const OptimizationProfile& profile() const { return machine_->profile(); }
    const std::optional<QString>& hardwareNotice() const { return machine_->hardwareNotice(); }
    const std::optional<Incident>& lastIncident() const { return lastIncident_; }
    TimePoint monitoringStart() const { return monitoringStart_; }

    // ---- Derived readings ----
    int score() const;
    std::optional<RAMBudget> budget() const;
    std::optional<double> processesAge() const;
    std::optional<uint64_t> wiredRise() const;
    uint64_t freeableFromCandidates() const;
    QString explanation() const;
    DerivedReadings::ActivityStatus status(double cpu, TimePoint lastActive, TimePoint now) const;
    // The time the pages judge activity at: the latest reading's, or the wall clock.
    TimePoint readingTime() const;
    // The one headline advice, built afresh from the current state.
    Advice advice() const;
    std::vector<ClaudeCodeSession> longRunningSessions() const;

    // ---- Operations ----
    void reportVisibility(const QString& id, bool visible);
    // A process analysis unless one runs (the request is then dropped) or heavy
    // strain rations it.
    void sampleProcesses();
    // A process analysis now, strain or not; while one runs, another follows it,
    // since the running one may have read the processes before the change.
    void sampleProcessesNow();
    void scanDisk() { machine_->scanDisk(); }
    void readBackgroundItems() { machine_->readBackgroundItems(); }
    void rescanHardware();
    void releaseOverdue(const OverdueSlot& slot) { agents_->releaseOverdue(slot); }
    // freeRAM preselects the quit suggestions' candidates and opens the free-RAM
    // page; the others open the agents or disk page; none does nothing.
    void perform(Advice::Action action);
    // `apart`: by id, what tells a candidate apart from same-named ones, for the action log.
    void quitAll(const std::vector<QuitCandidate>& candidates,
                 const std::map<std::string, NameApart::Apart>& apart = {}) {
        quits_->quitAll(candidates, apart);
    }
    void forceQuit(const QuitCandidate& candidate) { quits_->forceQuit(candidate); }
    // Every process `candidate` names has ended; reads /proc on the calling thread.
    bool hasEnded(const QuitCandidate& candidate) const { return sources_.hasEnded && sources_.hasEnded(candidate); }
    // Adds the candidate id to the kept ones in the settings, or takes it out.
    void keep(const std::string& id, bool on);
    QuitCandidate candidates(const ProcessRow& row) const;

    // ---- Texts and the machine's applications ----
    static QString title(const Incident& incident);
    static QString describe(const Incident& incident);

    Notifier& notifier() { return *notifier_; }
    Settings& settings() { return *settings_; }
    AgentHub& agentHub() { return agents_->hub(); }
    BlackBox& blackBox() { return *blackBox_; }
    MeasurementRecorder& recorder() { return *recorder_; }
    // Whether this instance holds the measurement lock (the first one running).
    bool holdsMeasurementLock() const { return holdsLock_; }

    // For tests: one system tick now, and the timers' intervals.
    void sampleSystem();
    int systemInterval() const { return systemTimer_.interval(); }
    int processInterval() const { return processTimer_.interval(); }

  Q_SIGNALS:
    void systemChanged();
    void processesChanged();
    void historyChanged();
    void levelsChanged();
    void suggestionsChanged();
    void diskChanged();
    void scanningDiskChanged();
    void lastDiskScanChanged();
    void backgroundItemsChanged();
    void pageChanged();
    void showPaletteChanged();
    void candidatesChanged();
    void pendingConfirmationChanged();
    void freeRAMPreselectChanged();
    void showWelcomeChanged();
    void keptIDsChanged();
    void overdueSlotsChanged();
    void lastFreedChanged();
    void pendingForceQuitChanged();
    void actionStatesChanged();
    void thresholdsChanged();
    void menuBarStyleChanged();
    void sendNotificationsChanged();
    void agentPolicyChanged();
    void agentStateChanged();
    void hardwareChanged();
    void profileChanged();
    void hardwareNoticeChanged();
    void lastIncidentChanged();

  private Q_SLOTS:
    // logind's PrepareForSleep(bool) on the system bus.
    void prepareForSleep(bool sleeping);

  private:
    TimePoint now() const { return sources_.clock(); }
    // Start-up, in this order.
    void readSettings();
    void startAnalysisThread();
    void openAgentHub();
    std::optional<Incident> startRecording();
    void loadHardwareProfile();
    void loadAgentPolicy();
    void recallLastIncident(const std::optional<Incident>& previousRun);
    void watchSleep();
    void startSampling();

    void forwardSignals();
    void followSettings();
    void evaluate();
    void watchForFreeze(const SystemSnapshot& snapshot);
    void report(const Incident& incident);
    void announce(const Incident& incident);
    void readDiskIfNeeded();
    void scheduleSystemTimer();
    void scheduleProcessTimer();
    bool heavyStrain() const;
    void applyProfile();
    int sessionCount() const;

    Sources sources_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<Notifier> notifier_;
    Inbox* inbox_ = nullptr;
    // Set when the Monitor goes: pool work stops waiting and measuring.
    std::shared_ptr<std::atomic<bool>> stopping_ = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<Navigation> navigation_;
    std::unique_ptr<QuitBatch> quits_;
    std::unique_ptr<MachineScans> machine_;
    std::unique_ptr<AgentSharing> agents_; // from openAgentHub on

    std::optional<SystemSnapshot> system_;
    ProcessSnapshot processes_;
    std::vector<HistoryPoint> history_;
    std::map<Metric, Level> levels_;
    std::vector<Suggestion> suggestions_;
    std::vector<QuitCandidate> candidates_;
    // Decoded from the settings after each write of their keys: every tick
    // and every page reads them.
    std::set<std::string> keptIDs_;
    Thresholds thresholds_;
    std::set<QString> visibleViews_;

    std::unique_ptr<QThread> analysisThread_;
    QObject* analysisContext_ = nullptr; // lives on analysisThread_
    std::shared_ptr<MeasurementStore> store_;
    std::unique_ptr<MeasurementRecorder> recorder_;
    std::unique_ptr<BlackBox> blackBox_;
    FreezeForecast forecast_;
    std::optional<Incident> lastIncident_;
    bool holdsLock_ = false;
    bool reportedUILag_ = false;
    std::optional<TimePoint> lastProcessSample_;
    std::shared_ptr<ResponsivenessProbe> probe_;
    AlertThrottle alertThrottle_{1800};
    QTimer systemTimer_;
    QTimer processTimer_;
    bool samplingProcesses_ = false;
    bool resampleProcesses_ = false; // another analysis follows the running one
    static constexpr size_t historyLimit = 720;
    TimePoint monitoringStart_ = 0;
    std::optional<Disk> cachedDisk_;
    TimePoint lastDiskRead_ = distantPast;
};

} // namespace tolvane
