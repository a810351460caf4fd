// The Monitor: start-up, the two sampling timers, evaluation and alerts,
// sharing with agents, disk sizes, launch items and the hardware profile.
#include "monitor/Monitor.hpp"

#include "monitor/IncidentTexts.hpp"
#include "services/Inbox.hpp"
#include "services/Notifier.hpp"
#include "services/ProcessActions.hpp"
#include "services/ActionLog.hpp"
#include "services/RunningApps.hpp"
#include "services/Settings.hpp"
#include "base/Files.hpp"
#include "base/Format.hpp"
#include "hub/HubChecks.hpp"
#include "hub/MachineStatusReader.hpp"
#include "inventory/HardwareStore.hpp"
#include "measurements/MeasurementStore.hpp"
#include "measurements/ResponsivenessProbe.hpp"
#include "platform/Clocks.hpp"
#include "platform/DataPaths.hpp"
#include "processes/MemoryGrowth.hpp"
#include "processes/ProcessAnalyzer.hpp"
#include "processes/ProcessGuard.hpp"
#include "processes/SessionHeadroom.hpp"
#include "readings/HealthScore.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QThread>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane {

namespace {

// The identifier our own desktop entry gives the app: never a candidate.
const std::optional<std::string> selfIdentifier = std::string("tolvane");

constexpr double overdueAfter = 7200;

// Runs `work` on the GUI thread after the current event-loop work, unless
// `context` is gone by then.
template <typename Work> void post(QObject* context, Work&& work) {
    QMetaObject::invokeMethod(context, std::forward<Work>(work), Qt::QueuedConnection);
}


} // namespace

HistoryPoint HistoryPoint::from(const SystemSnapshot& snapshot) {
    return {snapshot.timestamp, double(snapshot.swap.used) / double(Format::bytesPerGB), snapshot.memory.usedRatio(),
            snapshot.load.m1, snapshot.memory.wired};
}

std::vector<OverdueSlot> OverdueSlot::of(const HubState& state, TimePoint now) {
    std::vector<OverdueSlot> rows;
    for (const SlotRecord& slot : state.slots) {
        if (now < slot.expiresAt || now < slot.acquiredAt + overdueAfter || !slot.expiredBusy.value_or(false)) continue;
        rows.push_back({slot.id, AgentHub::describe(state, slot.agentID), slot.kind, slot.acquiredAt,
                        slot.busyWith.value_or(std::vector<std::string>{})});
    }
    return rows;
}

Monitor::Sources Monitor::Sources::live() {
    Sources s;
    s.readSystem = [](std::optional<Disk> disk) { return SystemReader::snapshot(disk); };
    s.readCounters = [] { return VMCounters::read(); };
    s.readDisk = [] { return SystemReader::disk("/"); };
    // Confined to the analysis thread, the only caller of `analyse`.
    auto analyzer = std::make_shared<std::unique_ptr<ProcessAnalyzer>>();
    s.analyse = [analyzer](const std::vector<RunningApp>& apps, TimePoint now) {
        if (!*analyzer) *analyzer = std::make_unique<ProcessAnalyzer>();
        return (*analyzer)->run(apps, now);
    };
    s.runningApps = [] { return RunningApps::list(); };
    s.frontmost = [] { return RunningApps::frontmostPid(); };
    s.clock = [] { return Time::now(); };
    s.scanHardware = [] { return HardwareScanner::scan(Time::now()); };
    s.quickHardware = [] { return HardwareScanner::quick(); };
    s.readBackgroundItems = [] { return BackgroundItemReader::readAll(); };
    s.measureDiskItem = [](const std::string& path, const DiskScanner::StopTest& shouldStop) {
        return DiskScanner::measureSize(path, shouldStop);
    };
    s.settingsFile = Settings::defaultFile();
    s.quit = ProcessActions::quitAll;
    s.forceQuit = ProcessActions::forceQuit;
    s.isRunning = ProcessActions::isRunning;
    s.readMemory = [] { return MemoryReading::now(); };
    return s;
}

Monitor::Monitor(Sources sources, QObject* parent) : QObject(parent), sources_(std::move(sources)) {
    if (sources_.home) qputenv("HOME", sources_.home->toUtf8());
    startUp();
}

Monitor::~Monitor() {
    *stopping_ = true;
    if (probe_) probe_->stop();
    if (analysisThread_) {
        analysisThread_->quit();
        analysisThread_->wait();
    }
    // Pool work holds only QPointers to us; wait so it doesn't outlive the sources it calls.
    QThreadPool::globalInstance()->waitForDone();
}

std::string Monitor::hardwareFile() const { return Files::join(platform::DataPaths::dataFolder(), "hardware.json"); }

// ---- Start-up ------------------------------------------------------------------

void Monitor::startUp() {
    // 1. Initial values; the settings.
    settings_ = std::make_unique<Settings>(sources_.settingsFile);
    inbox_ = &Inbox::shared();
    notifier_ = std::make_unique<Notifier>(*inbox_);
    keptIDs_ = settings_->keptIDs();
    disk_ = DiskScanner::catalog();

    // 2–3. The analysis thread; the analyzer is made there on first use.
    analysisThread_ = std::make_unique<QThread>();
    analysisThread_->setObjectName("tolvane.laymau");
    analysisContext_ = new QObject;
    analysisContext_->moveToThread(analysisThread_.get());
    connect(analysisThread_.get(), &QThread::finished, analysisContext_, &QObject::deleteLater);
    analysisThread_->start(QThread::LowPriority);

    // 4–5.
    forecast_ = FreezeForecast(FreezeForecast::severeMBPerMin, FreezeForecast::risingMBPerMin);
    agentHub_ = std::make_unique<AgentHub>(AgentHub::defaultDirectory(), sources_.hubChecks.value_or(HubChecks::live()), sources_.hubLockWait);

    // 6.
    const std::string blackboxFolder = Files::join(platform::DataPaths::dataFolder(), "blackbox");
    runMarker_ = Files::join(blackboxFolder, "running");
    probe_ = std::make_shared<ResponsivenessProbe>(
        [this](std::function<void()> work) { post(this, std::move(work)); });
    monitoringStart_ = now();
    lastDiskRead_ = distantPast;

    // 7–9.
    store_ = std::make_shared<MeasurementStore>(platform::DataPaths::measurements());
    holdsLock_ = store_->acquireLock();
    recorder_ = std::make_unique<MeasurementRecorder>(store_, now());
    blackBox_ = std::make_unique<BlackBox>(holdsLock_ ? std::optional<std::string>(blackboxFolder) : std::nullopt);
    recorder_->setProbe(probe_);
    probe_->start();

    // 10. Only the instance that keeps the measurements owns the marker.
    std::optional<Incident> previousRun;
    if (holdsLock_) {
        struct stat info {};
        const bool clean = ::lstat(runMarker_.c_str(), &info) != 0;
        Files::ensureDirectory(blackboxFolder, 0700);
        const int fd = ::open(runMarker_.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            ::close(fd);
        }
        previousRun = blackBox_->checkPreviousRun(clean, now(), BlackBox::bootTime());
        connect(qApp, &QCoreApplication::aboutToQuit, this, [marker = runMarker_] { ::unlink(marker.c_str()); });
    }

    // 11.
    thresholds_ = settings_->thresholds();
    menuBarStyle_ = settings_->menuBarStyle();
    sendNotifications_ = settings_->sendNotifications();

    // 12–13.
    HardwareStore hardwareStore(hardwareFile());
    const bool hadStoredProfile = hardwareStore.load().has_value();
    const auto loaded = hardwareStore.loadOrScan(sources_.quickHardware(), sources_.scanHardware);
    hardware_ = loaded.info;

    // 14.
    profile_ = OptimizationProfile::forHardware(hardware_);
    applyProfile();

    // 15.
    if (loaded.rescanned) {
        hardwareNotice_ = QCoreApplication::translate("Tolvane", "Đã nhận diện máy: %1. Dùng hồ sơ %2.")
                              .arg(QString::fromStdString(hardware_.summary()), QString::fromStdString(profile_.name()));
        if (!hadStoredProfile) notifier_->info(QCoreApplication::translate("Tolvane", "Cấu hình máy"), *hardwareNotice_, false);
    }

    // 16. A missing or damaged policy reads as the default level, written back.
    agentPolicy_ = agentHub_->loadPolicy();
    agentHub_->savePolicy(agentPolicy_);

    // 17–18.
    const auto& incidents = blackBox_->incidents();
    for (auto it = incidents.rbegin(); it != incidents.rend(); ++it)
        if (it->kind != Incident::Kind::sleep) {
            lastIncident_ = *it;
            break;
        }
    if (previousRun && sendNotifications_) announce(*previousRun);

    // 19. Sleep and wake from logind; without a system bus nothing is watched.
    if (sources_.watchSleep) {
        QDBusConnection system = QDBusConnection::systemBus();
        if (system.isConnected())
            system.connect("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                           "PrepareForSleep", this, SLOT(prepareForSleep(bool)));
    }

    // 20.
    cachedDisk_ = sources_.readDisk();
    lastDiskRead_ = now();

    // 21.
    systemTimer_.setTimerType(Qt::CoarseTimer);
    processTimer_.setTimerType(Qt::CoarseTimer);
    connect(&systemTimer_, &QTimer::timeout, this, &Monitor::sampleSystem);
    connect(&processTimer_, &QTimer::timeout, this, &Monitor::sampleProcesses);
    sampleSystem();
    sampleProcesses();
    scheduleSystemTimer();
    scheduleProcessTimer();
    readBackgroundItems();
}

void Monitor::prepareForSleep(bool sleeping) {
    if (sleeping)
        blackBox_->noteSleep(now());
    else
        blackBox_->noteWake(now());
}

// ---- Published fields with side effects -----------------------------------------

void Monitor::setPage(Page page) {
    if (page == page_) return;
    const bool wasLive = Pages::showsLiveProcesses(page_);
    page_ = page;
    Q_EMIT pageChanged();
    if (wasLive != Pages::showsLiveProcesses(page)) scheduleProcessTimer();
}

void Monitor::setShowPalette(bool show) {
    if (show == showPalette_) return;
    showPalette_ = show;
    Q_EMIT showPaletteChanged();
}

void Monitor::setPendingConfirmation(std::optional<std::vector<QuitCandidate>> candidates) {
    pendingConfirmation_ = std::move(candidates);
    Q_EMIT pendingConfirmationChanged();
}

void Monitor::setFreeRAMPreselect(std::optional<std::set<std::string>> ids) {
    freeRAMPreselect_ = std::move(ids);
    Q_EMIT freeRAMPreselectChanged();
}

void Monitor::setShowWelcome(bool show) {
    if (show == showWelcome_) return;
    showWelcome_ = show;
    Q_EMIT showWelcomeChanged();
}

void Monitor::setThresholds(const Thresholds& thresholds) {
    // Even an unchanged value is stored and evaluated once.
    thresholds_ = thresholds;
    Q_EMIT thresholdsChanged();
    saveThresholds();
    evaluate();
}

void Monitor::setMenuBarStyle(MenuBarStyle style) {
    menuBarStyle_ = style;
    settings_->setMenuBarStyle(style);
    Q_EMIT menuBarStyleChanged();
}

void Monitor::setSendNotifications(bool on) {
    sendNotifications_ = on;
    settings_->setSendNotifications(on);
    Q_EMIT sendNotificationsChanged();
}

bool Monitor::setAgentPolicy(const AgentPolicy& policy) {
    const bool saved = agentHub_->savePolicy(policy);
    agentPolicy_ = saved ? policy : agentHub_->loadPolicy();
    Q_EMIT agentPolicyChanged();
    return saved;
}

// ---- Sampling ----------------------------------------------------------------------

void Monitor::sampleSystem() {
    readDiskIfNeeded();
    const auto reading = sources_.readSystem(cachedDisk_);
    if (!reading) return; // a failed reading skips the whole tick
    const std::optional<MemoryPressure> previousPressure =
        system_ ? std::optional<MemoryPressure>(system_->pressure) : std::nullopt;
    system_ = *reading;
    Q_EMIT systemChanged();
    recorder_->addSystem(*reading, sources_.readCounters());
    watchForFreeze(*reading);
    shareWithAgents(*reading);
    history_.push_back(HistoryPoint::from(*reading));
    if (history_.size() > historyLimit) history_.erase(history_.begin(), history_.end() - historyLimit);
    Q_EMIT historyChanged();
    evaluate();
    if (previousPressure && ((*previousPressure == MemoryPressure::critical) !=
                             (reading->pressure == MemoryPressure::critical)))
        scheduleSystemTimer();
}

void Monitor::readDiskIfNeeded() {
    if (now() - lastDiskRead_ < 60) return;
    lastDiskRead_ = now();
    QPointer<Monitor> self(this);
    auto readDisk = sources_.readDisk;
    QThreadPool::globalInstance()->start([self, readDisk] {
        const Disk disk = readDisk();
        if (self) post(self.data(), [self, disk] {
            if (self) self->cachedDisk_ = disk;
        });
    });
}

void Monitor::scheduleSystemTimer() {
    const bool critical = system_ && system_->pressure == MemoryPressure::critical;
    systemTimer_.start(critical ? 15000 : 5000);
}

bool Monitor::heavyStrain() const {
    if (system_ && system_->pressure == MemoryPressure::critical) return true;
    const auto& rates = recorder_->lastRates();
    return rates && rates->swapIOBytes() * 60 >= double(Format::bytesPerGB);
}

void Monitor::sampleProcesses() {
    if (samplingProcesses_) return; // one analysis at a time; a request meanwhile is dropped
    if (heavyStrain() && lastProcessSample_ && now() - *lastProcessSample_ < 30) return;
    const TimePoint started = now();
    lastProcessSample_ = started;
    samplingProcesses_ = true;
    const std::optional<pid_t> frontmost = sources_.frontmost ? sources_.frontmost() : std::nullopt;
    QPointer<Monitor> self(this);
    auto listApps = sources_.runningApps;
    auto analyse = sources_.analyse;
    QMetaObject::invokeMethod(analysisContext_, [self, listApps, analyse, frontmost, started] {
        std::vector<RunningApp> apps = listApps ? listApps() : std::vector<RunningApp>{};
        RunningApps::markFrontmost(apps, frontmost);
        ProcessSnapshot snapshot = analyse(apps, started);
        if (!self) return;
        post(self.data(), [self, snapshot = std::move(snapshot)]() mutable {
            if (!self) return;
            self->processes_ = std::move(snapshot);
            self->recorder_->addProcesses(self->processes_);
            self->samplingProcesses_ = false;
            Q_EMIT self->processesChanged();
            self->evaluate();
        });
    });
}

void Monitor::scheduleProcessTimer() {
    const bool live = visibleViews_.count("popover") ||
                      (visibleViews_.count("main-window") && Pages::showsLiveProcesses(page_));
    const double seconds = live ? 10 : std::max(1.0, profile_.backgroundScanSeconds);
    processTimer_.start(int(std::lround(seconds * 1000)));
}

void Monitor::reportVisibility(const QString& id, bool visible) {
    const bool wasEmpty = visibleViews_.empty();
    if (visible)
        visibleViews_.insert(id);
    else
        visibleViews_.erase(id);
    if (wasEmpty == visibleViews_.empty()) return;
    if (!visibleViews_.empty()) sampleProcesses();
    scheduleProcessTimer();
}

// ---- Evaluation ----------------------------------------------------------------------

int Monitor::sessionCount() const { return int(processes_.sessions.size()); }

void Monitor::evaluate() {
    if (!system_) return;
    auto levels = thresholds_.evaluate(*system_, sessionCount());
    if (levels != levels_) {
        levels_ = std::move(levels);
        Q_EMIT levelsChanged();
    }
    auto candidates = CandidateBuilder::from(processes_, selfIdentifier);
    if (candidates != candidates_) {
        candidates_ = std::move(candidates);
        Q_EMIT candidatesChanged();
    }
    auto suggestions = SuggestionBuilder::from(processes_, thresholds_.idleMinutes * 60, selfIdentifier, now());
    std::erase_if(suggestions, [this](const Suggestion& s) {
        const auto* quit = std::get_if<Suggestion::Kind::QuitAll>(&s.kind.value);
        return quit && keptIDs_.count(quit->candidate.id);
    });
    if (suggestions != suggestions_) {
        suggestions_ = std::move(suggestions);
        Q_EMIT suggestionsChanged();
    }
    inbox_->resolve(levels_);
    // The throttle follows the levels whether notifications are on or off.
    const auto fired = alertThrottle_.check(levels_, now());
    if (!sendNotifications_) return;
    for (const auto& [metric, level] : fired)
        if (metric == Metric::slowMac || metric == Metric::disk || metric == Metric::claudeSessions)
            notifier_->gui(metric, level, *system_, sessionCount(), suggestions_);
}

void Monitor::watchForFreeze(const SystemSnapshot& snapshot) {
    const auto& rates = recorder_->lastRates();
    const double swapMBPerMin = rates ? rates->swapIOBytes() * 60 / double(Format::bytesPerMB) : 0;
    BlackBoxSample sample;
    sample.time = snapshot.timestamp;
    sample.pressure = MemoryPressures::ordinal(snapshot.pressure);
    sample.swapMBPerMin = swapMBPerMin;
    sample.swapUsedGB = double(snapshot.swap.used) / double(Format::bytesPerGB);
    sample.suspect = recorder_->currentSuspect(snapshot.timestamp);
    sample.uptime = platform::monotonicSeconds();
    if (auto incident = blackBox_->add(sample)) report(*incident);

    const double lag = sources_.mainLag ? sources_.mainLag() : probe_->lastMainLag();
    bool stalled = false;
    if (lag >= 10 && !reportedUILag_) {
        if (auto incident = blackBox_->uiLag(lag, snapshot.timestamp)) {
            reportedUILag_ = true;
            report(*incident);
            stalled = true;
        }
    }
    if (!stalled && lag < 1) reportedUILag_ = false;

    if (auto rate = forecast_.check(blackBox_->ring(), snapshot.timestamp); rate && sendNotifications_)
        notifier_->freezeWarning(*rate, 60, sample.pressure, QString::fromStdString(sample.suspect));
}

void Monitor::report(const Incident& incident) {
    if (incident.kind == Incident::Kind::sleep) return;
    lastIncident_ = incident;
    Q_EMIT lastIncidentChanged();
    if (sendNotifications_) announce(incident);
}

void Monitor::announce(const Incident& incident) { notifier_->incident(title(incident), describe(incident)); }

// ---- Sharing with agents -------------------------------------------------------------

void Monitor::shareWithAgents(const SystemSnapshot& snapshot) {
    const TimePoint at = snapshot.timestamp;
    HubState state = agentHub_->read();
    const bool lapsed = std::any_of(state.slots.begin(), state.slots.end(),
                                    [at](const SlotRecord& slot) { return at >= slot.expiresAt; });
    if (lapsed) {
        try {
            state = agentHub_->update(at, [](HubState& s) { return s; });
        } catch (const HubError&) {
            // The hub is busy or can't be stored: keep what the pages show and try next tick.
            return;
        }
    }
    if (state != agentState_) {
        agentState_ = state;
        Q_EMIT agentStateChanged();
    }
    checkOverdue(state, at);

    // A damaged state file was set aside: say so once per set-aside name.
    const auto notice = Files::readRegular(agentHub_->corruptionNotice(), AgentHub::maxSmallFileBytes);
    if (notice.ok()) {
        ::unlink(agentHub_->corruptionNotice().c_str());
        const std::string name = notice.bytes;
        if (announcedCorruptions_.insert(name).second)
            notifier_->info(QCoreApplication::translate("Tolvane", "Tệp phối hợp agent bị hỏng"),
                            QCoreApplication::translate("Tolvane", "Đã cất tệp hỏng thành %1 và tạo tệp mới. Agent cần xin lại chỗ.")
                                .arg(QString::fromUtf8(name.data(), int(name.size()))),
                            true);
    }

    if (agentHub_->hasActiveAgents(at))
        agentHub_->saveStatus(MachineStatusReader::make(snapshot, recorder_->lastRates(), &processes_, profile_,
                                                        thresholds_, "app", std::nullopt));
}

void Monitor::checkOverdue(const HubState& state, TimePoint at) {
    auto rows = OverdueSlot::of(state, at);
    if (rows != overdueSlots_) {
        overdueSlots_ = rows;
        Q_EMIT overdueSlotsChanged();
    }
    for (const OverdueSlot& row : rows) {
        if (!notifiedOverdue_.insert(row.id).second) continue;
        QStringList busy;
        for (const auto& job : row.busyWith) busy << QString::fromStdString(job);
        notifier_->info(QCoreApplication::translate("Tolvane", "Chỗ việc nặng bị giữ quá 2 giờ"),
                        QCoreApplication::translate("Tolvane", "%1 vẫn chạy %2. App không dừng việc này. Mở Cài đặt > Agent AI để nhả chỗ nếu cần.")
                            .arg(QString::fromStdString(row.holder), busy.join(", ")),
                        true);
    }
}

void Monitor::releaseOverdue(const OverdueSlot& slot) {
    bool released = false;
    try {
        released = agentHub_->releaseByUser(slot.id, now());
    } catch (const HubError&) {
        return; // nothing was done: the row stays and nothing is logged
    }
    ActionLog::write(LogEntry::make(now(), QCoreApplication::translate("Tolvane", "Nhả chỗ việc nặng"),
                                    QString::fromStdString(slot.holder + ", " + slot.kind), 0,
                                    released ? QCoreApplication::translate("Tolvane", "Nhả chỗ xong, không dừng tiến trình") : QCoreApplication::translate("Tolvane", "Chỗ đã không còn")));
    agentState_ = agentHub_->read();
    Q_EMIT agentStateChanged();
    const auto before = overdueSlots_.size();
    std::erase_if(overdueSlots_, [&](const OverdueSlot& row) { return row.id == slot.id; });
    if (overdueSlots_.size() != before) Q_EMIT overdueSlotsChanged();
}

// ---- Quit batches -------------------------------------------------------------------------

namespace {

QString newID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// Sleeps `seconds` on a pool thread; returns early once `stopping` is set, so
// that quitting the app never waits for a batch's checks.
void pause(double seconds, const std::atomic<bool>& stopping) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(0.0, seconds));
    while (!stopping && std::chrono::steady_clock::now() < end) QThread::msleep(20);
}

} // namespace

void Monitor::setLastFreed(std::optional<FreedSummary> summary) {
    lastFreed_ = std::move(summary);
    Q_EMIT lastFreedChanged();
}

void Monitor::setPendingForceQuit(std::optional<QuitCandidate> candidate) {
    pendingForceQuit_ = std::move(candidate);
    Q_EMIT pendingForceQuitChanged();
}

void Monitor::quitAll(const std::vector<QuitCandidate>& items) {
    if (batchPending_ == 0) {
        batchFreed_ = 0;
        batchCount_ = 0;
        batchFailed_ = 0;
        batchBefore_ = sources_.readMemory();
    }
    batchPending_ += int(items.size());
    if (items.empty()) return;
    for (const QuitCandidate& item : items) {
        actionStates_[item.id] = ActionState::quitting;
        QPointer<Monitor> self(this);
        auto quit = sources_.quit;
        auto isRunning = sources_.isRunning;
        const double interval = sources_.quitCheckInterval;
        QThreadPool::globalInstance()->start([self, item, quit, isRunning, interval, stopping = stopping_] {
            quit(item);
            bool running = true;
            for (int check = 0; check < 10 && running && !*stopping; ++check) {
                pause(interval, *stopping);
                running = isRunning(item);
            }
            if (self) post(self.data(), [self, item, running] {
                if (!self) return;
                self->actionStates_[item.id] = running ? ActionState::notQuit : ActionState::quit;
                Q_EMIT self->actionStatesChanged();
                ActionLog::write(LogEntry::make(self->now(), item.isProcess() ? QCoreApplication::translate("Tolvane", "Dừng") : QCoreApplication::translate("Tolvane", "Thoát"),
                                                QString::fromStdString(item.name), item.footprint,
                                                running ? QCoreApplication::translate("Tolvane", "Chưa thoát") : QCoreApplication::translate("Tolvane", "Đã thoát")));
                self->finishBatchItem(running ? 0 : item.footprint, running);
                self->sampleProcesses();
            });
        });
    }
    Q_EMIT actionStatesChanged();
}

void Monitor::finishBatchItem(uint64_t freed, bool failed) {
    if (failed) {
        ++batchFailed_;
    } else {
        batchFreed_ += freed;
        ++batchCount_;
    }
    if (batchPending_ >= 2) {
        --batchPending_;
        return;
    }
    batchPending_ = 0;
    if (batchCount_ >= 1) showFreed({newID(), batchFreed_, batchCount_, batchFailed_, std::nullopt, true}, batchBefore_);
}

void Monitor::forceQuit(const QuitCandidate& item) {
    actionStates_[item.id] = ActionState::quitting;
    Q_EMIT actionStatesChanged();
    const std::optional<MemoryReading> before = sources_.readMemory();
    QPointer<Monitor> self(this);
    auto force = sources_.forceQuit;
    auto isRunning = sources_.isRunning;
    const double wait = sources_.forceQuitWait;
    QThreadPool::globalInstance()->start([self, item, force, isRunning, wait, before, stopping = stopping_] {
        force(item);
        pause(wait, *stopping);
        const bool running = isRunning(item);
        if (self) post(self.data(), [self, item, running, before] {
            if (!self) return;
            self->actionStates_[item.id] = running ? ActionState::notQuit : ActionState::quit;
            Q_EMIT self->actionStatesChanged();
            ActionLog::write(LogEntry::make(self->now(), item.isProcess() ? QCoreApplication::translate("Tolvane", "Buộc dừng") : QCoreApplication::translate("Tolvane", "Buộc thoát"),
                                            QString::fromStdString(item.name), item.footprint,
                                            running ? QCoreApplication::translate("Tolvane", "Chưa thoát") : QCoreApplication::translate("Tolvane", "Đã thoát")));
            if (!running) self->showFreed({newID(), item.footprint, 1, 0, std::nullopt, true}, before);
            self->sampleProcesses();
        });
    });
}

void Monitor::showFreed(FreedSummary summary, std::optional<MemoryReading> before) {
    summary.measuring = before.has_value();
    setLastFreed(summary);
    if (!before) return;
    QPointer<Monitor> self(this);
    auto readMemory = sources_.readMemory;
    const double delay = sources_.remeasureDelay;
    QTimer::singleShot(int(std::lround(delay * 1000)), this, [self, readMemory, summary, before] {
        QThreadPool::globalInstance()->start([self, readMemory, summary, before] {
            const std::optional<MemoryReading> after = readMemory();
            if (self) post(self.data(), [self, summary, before, after] {
                if (!self) return;
                const std::optional<MeasuredDrop> measured =
                    after ? std::optional<MeasuredDrop>(MeasuredDrop::between(*before, *after)) : std::nullopt;
                if (self->lastFreed_ && self->lastFreed_->id == summary.id) {
                    self->lastFreed_->measured = measured;
                    self->lastFreed_->measuring = false;
                    Q_EMIT self->lastFreedChanged();
                }
                ActionLog::write(LogEntry::make(self->now(), QCoreApplication::translate("Tolvane", "Đo sau khi dọn"),
                                                QCoreApplication::translate("Tolvane", "%1 mục").arg(summary.count), summary.bytes,
                                                after ? QCoreApplication::translate("Tolvane", "Đo sau 10 giây") : QCoreApplication::translate("Tolvane", "Không đo được"), measured));
            });
        });
    });
}

void Monitor::keep(const std::string& id, bool on) {
    if (on)
        keptIDs_.insert(id);
    else
        keptIDs_.erase(id);
    settings_->setKeptIDs(keptIDs_);
    Q_EMIT keptIDsChanged();
    evaluate();
}

QuitCandidate Monitor::candidates(const ProcessRow& row) const {
    for (const AppUsage& usage : processes_.apps) {
        if (usage.app.pid != row.pid) continue;
        const std::string id = "app:" + usage.app.bundlePath;
        for (const QuitCandidate& candidate : candidates_)
            if (candidate.id == id) return candidate;
        break;
    }
    QuitCandidate candidate;
    candidate.id = "pid:" + row.id;
    candidate.name = row.name + " (PID " + std::to_string(row.pid) + ")";
    candidate.group = row.kind.group;
    candidate.quitMethod = QuitCandidate::QuitMethod::processes({ProcessIdentity(row.pid, row.startDate)});
    candidate.footprint = row.footprint.value_or(0);
    candidate.cpu = row.cpu;
    candidate.startDate = candidate.lastActive = row.startDate;
    candidate.note = QCoreApplication::translate("Tolvane", "Gửi tín hiệu dừng nhẹ (SIGTERM).").toStdString();
    candidate.blockedReason = ProcessGuard::reason(row, int32_t(::getpid()));
    return candidate;
}

// ---- Disk, launch items, hardware and profile -----------------------------------------

void Monitor::scanDisk() {
    if (scanningDisk_) return;
    scanningDisk_ = true;
    Q_EMIT scanningDiskChanged();
    QPointer<Monitor> self(this);
    QThreadPool::globalInstance()->start([self, measure = sources_.measureDiskItem, stopping = stopping_] {
        for (const DiskItem& item : DiskScanner::catalog()) {
            const auto size = measure(item.path, [&stopping] { return stopping->load(); });
            if (!self) return;
            post(self.data(), [self, path = item.path, size] {
                if (!self) return;
                for (DiskItem& shown : self->disk_)
                    if (shown.path == path) {
                        shown.bytes = size;
                        break;
                    }
                Q_EMIT self->diskChanged();
            });
        }
        if (self) post(self.data(), [self] {
            if (!self) return;
            self->scanningDisk_ = false;
            self->lastDiskScan_ = self->now();
            Q_EMIT self->scanningDiskChanged();
            Q_EMIT self->lastDiskScanChanged();
        });
    });
}

void Monitor::readBackgroundItems() {
    QPointer<Monitor> self(this);
    auto read = sources_.readBackgroundItems;
    QThreadPool::globalInstance()->start([self, read] {
        auto items = read();
        if (self) post(self.data(), [self, items = std::move(items)]() mutable {
            if (!self) return;
            self->backgroundItems_ = std::move(items);
            Q_EMIT self->backgroundItemsChanged();
        });
    });
}

void Monitor::rescanHardware() {
    const HardwareInfo info = sources_.scanHardware();
    HardwareStore(hardwareFile()).save(info);
    hardware_ = info;
    Q_EMIT hardwareChanged();
    profile_ = OptimizationProfile::forHardware(info);
    Q_EMIT profileChanged();
    applyProfile();
    hardwareNotice_ = QCoreApplication::translate("Tolvane", "Đã nhận diện máy: %1. Dùng hồ sơ %2.")
                          .arg(QString::fromStdString(info.summary()), QString::fromStdString(profile_.name()));
    Q_EMIT hardwareNoticeChanged();
    scheduleProcessTimer();
}

void Monitor::applyProfile() {
    const Thresholds previous = settings_->profileDefaults().value_or(Thresholds{});
    const Thresholds adopted = thresholds_.adopting(profile_.thresholds, previous);
    if (adopted != thresholds_) {
        thresholds_ = adopted;
        Q_EMIT thresholdsChanged();
        saveThresholds();
        evaluate();
    }
    settings_->setProfileDefaults(profile_.thresholds);
    forecast_.severe = profile_.freezeSevereMBPerMin;
    forecast_.rising = profile_.freezeRisingMBPerMin;
    SessionHeadroom::currentReserve = profile_.headroomReserve;
}

void Monitor::saveThresholds() { settings_->setThresholds(thresholds_); }

// ---- Derived readings -------------------------------------------------------------------

int Monitor::score() const {
    if (!system_) return 100;
    const auto& rates = recorder_->lastRates();
    return HealthScore::compute(*system_, thresholds_,
                                rates ? std::optional<double>(rates->swapIOBytes()) : std::nullopt);
}

std::optional<RAMBudget> Monitor::budget() const {
    if (!system_) return std::nullopt;
    return RAMBudget(system_->memory, processes_);
}

std::optional<double> Monitor::processesAge() const {
    const double age = now() - processes_.timestamp;
    if (age >= 0 && age < 86400) return age;
    return std::nullopt;
}

std::optional<uint64_t> Monitor::wiredRise() const {
    TrendSamples samples;
    samples.reserve(history_.size());
    for (const HistoryPoint& point : history_) samples.emplace_back(point.timestamp, point.wired);
    return MemoryGrowth::wiredRise(samples, history_.empty() ? now() : history_.back().timestamp);
}

uint64_t Monitor::freeableFromCandidates() const {
    uint64_t sum = 0;
    for (const Suggestion& s : suggestions_)
        if (std::holds_alternative<Suggestion::Kind::QuitAll>(s.kind.value)) sum += s.freed;
    return sum;
}

QString Monitor::explanation() const {
    DerivedReadings::ExplanationInput input;
    input.system = system_;
    input.lastIncident = lastIncident_;
    input.budget = budget();
    input.levels = levels_;
    input.wiredRise = wiredRise();
    input.now = now();
    return DerivedReadings::explanation(input);
}

DerivedReadings::ActivityStatus Monitor::status(double cpu, TimePoint lastActive, TimePoint at) const {
    return DerivedReadings::status(cpu, lastActive, at, thresholds_.idleMinutes, monitoringStart_);
}

Advice Monitor::advice() const {
    AdviceInput input;
    input.system = system_;
    input.processes = &processes_;
    input.processesAge = processesAge();
    input.levels = levels_;
    input.suggestions = suggestions_;
    input.thresholds = thresholds_;
    input.score = score();
    input.budget = budget();
    input.explanation = explanation();
    input.reserve = SessionHeadroom::currentReserve;
    input.now = now();
    return AdviceRules::advice(input);
}

std::vector<ClaudeCodeSession> Monitor::longRunningSessions() const {
    return AdviceRules::longRunningSessions(processes_.sessions, now());
}

void Monitor::perform(Advice::Action action) {
    switch (action) {
    case Advice::Action::freeRAM: {
        std::set<std::string> ids;
        for (const Suggestion& s : suggestions_)
            if (const auto* quit = std::get_if<Suggestion::Kind::QuitAll>(&s.kind.value)) ids.insert(quit->candidate.id);
        setFreeRAMPreselect(std::move(ids));
        setPage(Page::freeRAM);
        break;
    }
    case Advice::Action::reviewSessions: setPage(Page::agents); break;
    case Advice::Action::reviewDisk: setPage(Page::disk); break;
    case Advice::Action::none: break;
    }
}

QString Monitor::title(const Incident& incident) { return IncidentTexts::title(incident); }
QString Monitor::describe(const Incident& incident) { return IncidentTexts::describe(incident); }

std::vector<RunningApp> Monitor::runningApps() {
    auto apps = RunningApps::list();
    RunningApps::markFrontmost(apps, RunningApps::frontmostPid());
    return apps;
}

} // namespace tolvane
