// The Monitor: start-up in named steps, the two sampling timers, evaluation
// and alerts, the incident record, the profile's thresholds and the derived
// readings; its parts' signals and the settings' changes forwarded as its own.
#include "monitor/Monitor.hpp"
#include "processes/RunningAppReader.hpp"

#include "monitor/IncidentTexts.hpp"
#include "monitor/PoolWork.hpp"
#include "services/Inbox.hpp"
#include "services/Notifier.hpp"
#include "services/ProcessActions.hpp"
#include "services/RunningApps.hpp"
#include "services/Settings.hpp"
#include "base/Files.hpp"
#include "base/Format.hpp"
#include "hub/HubChecks.hpp"
#include "hub/MachineStatusReader.hpp"
#include "measurements/MeasurementStore.hpp"
#include "measurements/ResponsivenessProbe.hpp"
#include "platform/Clocks.hpp"
#include "platform/DataPaths.hpp"
#include "processes/MemoryGrowth.hpp"
#include "processes/ProcessAnalyzer.hpp"
#include "readings/HealthScore.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <utility>
#include <unistd.h>

namespace tolvane {

namespace {

// The identifier our own desktop entry gives the app: never a candidate.
const std::optional<std::string> selfIdentifier = std::string("tolvane");

using PoolWork::post;

} // namespace

// Runs the app's measuring loop and turns its readings into what the pages and notices show. One
// timer reads the system on this object's thread; the other sends a process analysis to a separate
// thread, which posts its snapshot back. Both end in evaluate(), which derives levels, candidates
// and suggestions from the two latest results and signals only differences. System readings also
// pass through the recorder to the freeze watch. Start-up order matters: settings, then recording,
// then the hardware profile, and sampling last, because a sample uses all of them.
HistoryPoint HistoryPoint::from(const SystemSnapshot& snapshot) {
    return {snapshot.timestamp, double(snapshot.swap.used) / double(Format::bytesPerGB), snapshot.memory.usedRatio(),
            snapshot.load.m1, snapshot.memory.wired};
}

Monitor::Sources Monitor::Sources::live() {
    Sources s;
    s.readSystem = [](std::optional<Disk> disk) { return SystemReader::snapshot(disk); };
    s.readCounters = [] { return VMCounters::read(); };
    s.readDisk = [] { return SystemReader::disk("/"); };
    // Confined to the analysis thread, the only caller of `analyse`.
    // One walk of /proc per tick: the apps are found among the analysis's own
    // records, and the tracker keeps stat files open between ticks.
    auto analyzer = std::make_shared<std::unique_ptr<ProcessAnalyzer>>();
    // Shared holders, because the function is copied for each analysis and the copies must go on
    // using the same reader and analyzer.
    auto apps = std::make_shared<std::unique_ptr<RunningAppReader>>();
    s.analyse = [analyzer, apps](std::optional<pid_t> frontmost, TimePoint now) {
        // Made on the first call rather than here, so that construction happens on the thread that
        // runs the analysis.
        if (!*analyzer)
            *analyzer = std::make_unique<ProcessAnalyzer>(ProcessReader::workingDirectory,
                                                          ProcessAnalyzer::trackedRecords(true));
        if (!*apps) *apps = std::make_unique<RunningAppReader>();
        return (*analyzer)->runWithApps(
            [&](const std::vector<ProcessRecord>& records, TimePoint at) {
                // The analyzer hands over the records it has just read. The apps are listed from
                // these, and the frontmost one is marked before the analysis uses the list.
                auto found = (*apps)->list(records, at);
                (*apps)->markFrontmost(found, frontmost ? std::optional<int32_t>(*frontmost) : std::nullopt);
                return found;
            },
            now);
    };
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
    s.hasEnded = ProcessActions::hasEnded;
    s.readMemory = [] { return MemoryReading::now(); };
    return s;
}

Monitor::Monitor(Sources sources, QObject* parent) : QObject(parent), sources_(std::move(sources)) {
    // Comes before the parts are made, since the paths asked for below must already follow the
    // replaced home.
    if (sources_.home) qputenv("HOME", sources_.home->toUtf8());
    navigation_ = std::make_unique<Navigation>();
    // The quit batch and the machine scans share one stop flag with the Monitor, so a single write
    // in the destructor reaches both.
    quits_ = std::make_unique<QuitBatch>(
        QuitBatch::Sources{sources_.quit, sources_.forceQuit, sources_.isRunning, sources_.readMemory, sources_.clock,
                           sources_.quitCheckInterval, sources_.forceQuitWait, sources_.remeasureDelay},
        stopping_);
    machine_ = std::make_unique<MachineScans>(
        MachineScans::Sources{sources_.measureDiskItem, sources_.readBackgroundItems, sources_.scanHardware,
                              sources_.quickHardware, sources_.clock},
        stopping_, Files::join(platform::DataPaths::dataFolder(), "hardware.json"));
    // Connected before any start-up step runs, so a change a part makes during those steps is
    // forwarded too.
    forwardSignals();

    readSettings();
    // Everything below writes under the data folder: private even when an
    // older build or the umask left it open to others.
    Files::ensurePrivateDirectory(platform::DataPaths::appSupport());
    startAnalysisThread();
    openAgentHub();
    const std::optional<Incident> previousRun = startRecording();
    loadHardwareProfile();
    loadAgentPolicy();
    recallLastIncident(previousRun);
    watchSleep();
    startSampling();
}

Monitor::~Monitor() {
    *stopping_ = true;
    // The probe, like the thread below, is checked first because it is made in a later start-up
    // step than the parts above.
    if (probe_) probe_->stop();
    if (analysisThread_) {
        // quit() ends the event loop only once the analysis in progress returns, and wait() blocks
        // until then. The sources must outlive that analysis.
        analysisThread_->quit();
        analysisThread_->wait();
    }
    // Pool work holds only QPointers to us; wait so it doesn't outlive the sources it calls.
    QThreadPool::globalInstance()->waitForDone();
}

// The parts' changes are the Monitor's own, in the order the parts make them.
void Monitor::forwardSignals() {
    connect(navigation_.get(), &Navigation::pageChanged, this, &Monitor::pageChanged);
    connect(navigation_.get(), &Navigation::showPaletteChanged, this, &Monitor::showPaletteChanged);
    connect(navigation_.get(), &Navigation::showWelcomeChanged, this, &Monitor::showWelcomeChanged);
    connect(navigation_.get(), &Navigation::pendingConfirmationChanged, this, &Monitor::pendingConfirmationChanged);
    connect(navigation_.get(), &Navigation::pendingForceQuitChanged, this, &Monitor::pendingForceQuitChanged);
    connect(navigation_.get(), &Navigation::freeRAMPreselectChanged, this, &Monitor::freeRAMPreselectChanged);
    connect(quits_.get(), &QuitBatch::actionStatesChanged, this, &Monitor::actionStatesChanged);
    connect(quits_.get(), &QuitBatch::lastFreedChanged, this, &Monitor::lastFreedChanged);
    // What was just stopped leaves the pages at the next reading, not at the next tick.
    connect(quits_.get(), &QuitBatch::itemChecked, this, &Monitor::sampleProcessesNow);
    connect(machine_.get(), &MachineScans::diskChanged, this, &Monitor::diskChanged);
    connect(machine_.get(), &MachineScans::scanningDiskChanged, this, &Monitor::scanningDiskChanged);
    connect(machine_.get(), &MachineScans::lastDiskScanChanged, this, &Monitor::lastDiskScanChanged);
    connect(machine_.get(), &MachineScans::backgroundItemsChanged, this, &Monitor::backgroundItemsChanged);
    connect(machine_.get(), &MachineScans::hardwareChanged, this, &Monitor::hardwareChanged);
    connect(machine_.get(), &MachineScans::profileChanged, this, &Monitor::profileChanged);
    connect(machine_.get(), &MachineScans::hardwareNoticeChanged, this, &Monitor::hardwareNoticeChanged);
}

// ---- Start-up ------------------------------------------------------------------

void Monitor::readSettings() {
    settings_ = std::make_unique<Settings>(sources_.settingsFile);
    inbox_ = &Inbox::shared();
    notifier_ = std::make_unique<Notifier>(*inbox_);
    // Working copies of two settings. evaluate() reads these, and followSettings() refreshes them
    // after each write.
    keptIDs_ = settings_->keptIDs();
    thresholds_ = settings_->thresholds();
    // Connected after the first copies are taken. From here on a write to the settings can run
    // evaluate(), which does nothing until there is a system reading.
    followSettings();
    // Whichever read of this start set a damaged file aside, the user hears of it once.
    if (const QString copy = Settings::takeUntoldSetAside(settings_->fileName()); !copy.isEmpty())
        notifier_->info(NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "Tệp cài đặt bị hỏng")),
                        NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "Đã cất tệp hỏng thành %1. Các cài đặt còn đọc "
                                                                     "được vẫn được giữ."),
                                        {NoticeText::literal(copy)}),
                        true);
}

// The settings tabs and the Monitor itself write every setting through
// Settings; what the Monitor keeps of them and announces follows each write.
void Monitor::followSettings() {
    connect(settings_.get(), &Settings::changed, this, [this](Settings::Key key) {
        switch (key) {
        case Settings::Key::thresholds:
            // Even an unchanged value is announced and evaluated once.
            thresholds_ = settings_->thresholds();
            Q_EMIT thresholdsChanged();
            evaluate();
            break;
        case Settings::Key::keptIDs:
            // The copy is refreshed before the signal and the evaluation, as evaluate() filters
            // the suggestions by it.
            keptIDs_ = settings_->keptIDs();
            Q_EMIT keptIDsChanged();
            evaluate();
            break;
        case Settings::Key::menuBarStyle: Q_EMIT menuBarStyleChanged(); break;
        case Settings::Key::sendNotifications: Q_EMIT sendNotificationsChanged(); break;
        default: break;
        }
    });
}

// The analyzer is made on this thread on its first use.
void Monitor::startAnalysisThread() {
    analysisThread_ = std::make_unique<QThread>();
    analysisThread_->setObjectName("tolvane.laymau");
    // Has no parent, because Qt refuses to move an object with a parent to another thread. It
    // exists only as the target that carries work to the analysis thread.
    analysisContext_ = new QObject;
    analysisContext_->moveToThread(analysisThread_.get());
    // Deleted through the thread's own finished signal, so the destructor doesn't delete it.
    connect(analysisThread_.get(), &QThread::finished, analysisContext_, &QObject::deleteLater);
    analysisThread_->start(QThread::LowPriority);
}

void Monitor::openAgentHub() {
    // Starting limits only; applyProfile() replaces both with those of the hardware profile later
    // in start-up.
    forecast_ = FreezeForecast(FreezeForecast::severeMBPerMin, FreezeForecast::risingMBPerMin);
    // Checks and lock wait come from the sources, so they can be replaced; without given checks
    // the live ones are used.
    agents_ = std::make_unique<AgentSharing>(std::make_unique<AgentHub>(AgentHub::defaultDirectory(),
                                                                        sources_.hubChecks.value_or(HubChecks::live()),
                                                                        sources_.hubLockWait),
                                             *notifier_, sources_.clock);
    connect(agents_.get(), &AgentSharing::stateChanged, this, &Monitor::agentStateChanged);
    connect(agents_.get(), &AgentSharing::policyChanged, this, &Monitor::agentPolicyChanged);
    connect(agents_.get(), &AgentSharing::overdueSlotsChanged, this, &Monitor::overdueSlotsChanged);
}

// The responsiveness probe, the measurement log and the incident record. Only
// the first instance (the holder of the measurement lock) writes them, and
// only it keeps the clean-exit marker: a marker it finds at start was left by
// a run that did not end normally, which may become an incident (returned).
std::optional<Incident> Monitor::startRecording() {
    // The probe's work is posted to this object's thread, and the delay it meets there is what
    // watchForFreeze() reads as lag.
    probe_ = std::make_shared<ResponsivenessProbe>([this](std::function<void()> work) { post(this, std::move(work)); });
    // Kept for status(), which needs to know since when activity could have been seen.
    monitoringStart_ = now();
    lastDiskRead_ = distantPast;

    store_ = std::make_shared<MeasurementStore>(platform::DataPaths::measurements());
    // The result decides the rest of this step: an instance without the lock gets a black box
    // without a folder.
    holdsLock_ = store_->acquireLock();
    recorder_ = std::make_unique<MeasurementRecorder>(store_, now());
    blackBox_ = std::make_unique<BlackBox>(holdsLock_ ? std::optional<std::string>(BlackBox::defaultDirectory())
                                                      : std::nullopt);
    recorder_->setProbe(probe_);
    probe_->start();

    const auto& folder = blackBox_->directory();
    // Without a folder there is no marker to begin or end, and no previous run to judge.
    if (!folder) return std::nullopt;
    // Answers whether the previous run ended cleanly and opens this one, so it must run once and
    // before the check below.
    const bool clean = BlackBox::beginRun(*folder);
    // The folder is captured by value, so the handler doesn't depend on the black box when the app
    // quits.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [folder = *folder] { BlackBox::endRun(folder); });
    return blackBox_->checkPreviousRun(clean, now(), BlackBox::bootTime());
}

void Monitor::loadHardwareProfile() {
    const bool firstProfile = machine_->loadHardware();
    // Applied before the notice, so the thresholds already match the profile the notice names.
    applyProfile();
    // The first-profile answer is true only after a scan, and a scan sets the notice, so the
    // dereference below has a value.
    if (firstProfile)
        notifier_->info(NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "Cấu hình máy")),
                        NoticeText::literal(*machine_->hardwareNotice()), false);
}

void Monitor::loadAgentPolicy() { agents_->loadPolicy(); }

void Monitor::recallLastIncident(const std::optional<Incident>& previousRun) {
    const auto& incidents = blackBox_->incidents();
    // Searched from the newest backwards, skipping sleep. With a gap followed by a sleep, the gap
    // is recalled.
    for (auto it = incidents.rbegin(); it != incidents.rend(); ++it)
        if (it->kind != Incident::Kind::sleep) {
            lastIncident_ = *it;
            break;
        }
    // Announced directly rather than through report(), so start-up emits no incident signal.
    if (previousRun && sendNotifications()) announce(*previousRun);
}

// Sleep and wake from logind; without a system bus nothing is watched.
void Monitor::watchSleep() {
    if (!sources_.watchSleep) return;
    QDBusConnection system = QDBusConnection::systemBus();
    // Connected by name, so prepareForSleep must remain a slot taking one bool; the compiler won't
    // notice a mismatch.
    if (system.isConnected())
        system.connect("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                       "PrepareForSleep", this, SLOT(prepareForSleep(bool)));
}

// The first disk reading, the first readings of both timers, then the timers.
void Monitor::startSampling() {
    // Read directly this once, so the first system sample already has a disk value. Later readings
    // go to the pool.
    cachedDisk_ = sources_.readDisk();
    // Stamped now, so the sample a few lines below doesn't ask for the disk again.
    lastDiskRead_ = now();
    systemTimer_.setTimerType(Qt::CoarseTimer);
    processTimer_.setTimerType(Qt::CoarseTimer);
    connect(&systemTimer_, &QTimer::timeout, this, &Monitor::sampleSystem);
    connect(&processTimer_, &QTimer::timeout, this, &Monitor::sampleProcesses);
    sampleSystem();
    sampleProcesses();
    // Follows the first sample because the interval depends on the pressure that sample found.
    scheduleSystemTimer();
    scheduleProcessTimer();
    readBackgroundItems();
}

// logind sends true just before the machine sleeps and false after it wakes.
void Monitor::prepareForSleep(bool sleeping) {
    if (sleeping) blackBox_->noteSleep(now());
    else blackBox_->noteWake(now());
}

// ---- Published fields ---------------------------------------------------------------

void Monitor::setPage(Page page) {
    // Taken before the page changes. The timer is restarted only if the answer differs, because a
    // restart begins the wait anew and frequent page changes would keep postponing the sample.
    const bool wasLive = Pages::showsLiveProcesses(navigation_->page());
    navigation_->setPage(page);
    if (wasLive != Pages::showsLiveProcesses(navigation_->page())) scheduleProcessTimer();
}

MenuBarStyle Monitor::menuBarStyle() const { return settings_->menuBarStyle(); }

bool Monitor::sendNotifications() const { return settings_->sendNotifications(); }

// ---- Sampling ----------------------------------------------------------------------

void Monitor::sampleSystem() {
    // A new disk value arrives later through a posted closure, so this tick normally still uses
    // the cached one.
    readDiskIfNeeded();
    const auto reading = sources_.readSystem(cachedDisk_);
    if (!reading) return; // a failed reading skips the whole tick
    // Saved before the new reading replaces it; the end of this function compares the two.
    const std::optional<MemoryPressure> previousPressure =
        system_ ? std::optional<MemoryPressure>(system_->pressure) : std::nullopt;
    system_ = *reading;
    Q_EMIT systemChanged();
    // Must come before the freeze watch and the sharing below, which both read the rates the
    // recorder derives here.
    recorder_->addSystem(*reading, sources_.readCounters());
    watchForFreeze(*reading);
    // The closure captures the local reading by reference, so share() must call it before
    // returning and must not keep it.
    agents_->share(reading->timestamp, [this, &reading] {
        return MachineStatusReader::make(*reading, recorder_->lastRates(), &processes_, profile(), thresholds_, "app",
                                         std::nullopt);
    });
    history_.push_back(HistoryPoint::from(*reading));
    // Drops the oldest points from the front until historyLimit remain.
    if (history_.size() > historyLimit) history_.erase(history_.begin(), history_.end() - historyLimit);
    Q_EMIT historyChanged();
    evaluate();
    // Only a step into or out of critical changes the interval. The first reading has nothing to
    // compare with, and startSampling() sets the timer itself.
    if (previousPressure &&
        ((*previousPressure == MemoryPressure::critical) != (reading->pressure == MemoryPressure::critical)))
        scheduleSystemTimer();
}

void Monitor::readDiskIfNeeded() {
    // With a tick every 5 seconds, about one in twelve starts a disk reading.
    if (now() - lastDiskRead_ < 60) return;
    // Stamped before the reading starts, so that a slow disk doesn't get a further request on
    // every tick.
    lastDiskRead_ = now();
    QPointer<Monitor> self(this);
    auto readDisk = sources_.readDisk;
    QThreadPool::globalInstance()->start([self, readDisk] {
        const Disk disk = readDisk();
        if (self)
            post(self.data(), [self, disk] {
                if (self) self->cachedDisk_ = disk;
            });
    });
}

void Monitor::scheduleSystemTimer() {
    const bool critical = system_ && system_->pressure == MemoryPressure::critical;
    // Milliseconds. Under critical pressure the system is read every 15 seconds instead of every
    // 5.
    systemTimer_.start(critical ? 15000 : 5000);
}

bool Monitor::heavyStrain() const {
    if (system_ && system_->pressure == MemoryPressure::critical) return true;
    // The recorder's rate is per second, so 60 times it is compared with one GB per minute.
    // Without rates yet, swap counts as no strain.
    const auto& rates = recorder_->lastRates();
    return rates && rates->swapIOBytes() * 60 >= double(Format::bytesPerGB);
}

void Monitor::sampleProcesses() {
    if (samplingProcesses_) return; // one analysis at a time; a request meanwhile is dropped
    // With a 10-second timer under heavy strain, the ticks at about 10 and 20 seconds after a
    // sample are skipped and the one at about 30 runs.
    if (heavyStrain() && lastProcessSample_ && now() - *lastProcessSample_ < 30) return;
    sampleProcessesNow();
}

// Starts an analysis without regard to strain. If one is running, the request is remembered, and
// however many arrive meanwhile, one further analysis follows.
void Monitor::sampleProcessesNow() {
    if (samplingProcesses_) {
        resampleProcesses_ = true;
        return;
    }
    const TimePoint started = now();
    // Counted from the start of the analysis, so its own length is part of the 30-second gap.
    lastProcessSample_ = started;
    samplingProcesses_ = true;
    // Asked here, before the work moves to the other thread; only the resulting process id travels
    // with it.
    const std::optional<pid_t> frontmost = sources_.frontmost ? sources_.frontmost() : std::nullopt;
    QPointer<Monitor> self(this);
    auto analyse = sources_.analyse;
    // The context object lives on the analysis thread, so the call is queued there and returns at
    // once. The closure carries copies of what it needs.
    QMetaObject::invokeMethod(analysisContext_, [self, analyse, frontmost, started] {
        ProcessSnapshot snapshot = analyse(frontmost, started);
        if (!self) return;
        post(self.data(), [self, snapshot = std::move(snapshot)]() mutable {
            if (!self) return;
            // The snapshot is replaced here, on the Monitor's thread, where the pages and
            // evaluate() read it.
            self->processes_ = std::move(snapshot);
            self->recorder_->addProcesses(self->processes_);
            // Cleared before the signal, so a handler that asks for a new sample can start one
            // instead of only being remembered.
            self->samplingProcesses_ = false;
            Q_EMIT self->processesChanged();
            self->evaluate();
            // The object is checked again because signal handlers have run since the last check.
            // The remembered request is cleared before the new analysis starts, or it would repeat
            // without end.
            if (self && std::exchange(self->resampleProcesses_, false)) self->sampleProcessesNow();
        });
    });
}

void Monitor::scheduleProcessTimer() {
    const bool live = visibleViews_.count("popover") ||
                      (visibleViews_.count("main-window") && Pages::showsLiveProcesses(navigation_->page()));
    // Ten seconds while live processes are on view. Otherwise the profile decides, with at least
    // one second, so a profile value of 0 can't make the timer fire continuously.
    const double seconds = live ? 10 : std::max(1.0, profile().backgroundScanSeconds);
    processTimer_.start(int(std::lround(seconds * 1000)));
}

void Monitor::reportVisibility(const QString& id, bool visible) {
    // Taken before the set changes, to tell whether this report opened the first view or closed
    // the last one. Repeating a report for the same view changes nothing.
    const bool wasEmpty = visibleViews_.empty();
    if (visible) visibleViews_.insert(id);
    else visibleViews_.erase(id);
    if (wasEmpty == visibleViews_.empty()) return;
    // Takes the limited path, so a running analysis or the gap under heavy strain can still hold
    // this sample back.
    if (!visibleViews_.empty()) sampleProcesses();
    scheduleProcessTimer();
}

// ---- Evaluation ----------------------------------------------------------------------

int Monitor::sessionCount() const { return int(processes_.sessions.size()); }

void Monitor::evaluate() {
    // A process snapshot or a settings change can come before the first system reading; there is
    // nothing to judge yet.
    if (!system_) return;
    auto levels = thresholds_.evaluate(*system_, sessionCount());
    // Compared before being stored, so evaluating unchanged data emits nothing. The candidates and
    // suggestions below work the same way.
    if (levels != levels_) {
        levels_ = std::move(levels);
        Q_EMIT levelsChanged();
    }
    auto candidates = CandidateBuilder::from(processes_, selfIdentifier);
    if (candidates != candidates_) {
        candidates_ = std::move(candidates);
        Q_EMIT candidatesChanged();
    }
    // Minutes become seconds here: an idle limit of 30 gives 1800.
    auto suggestions = SuggestionBuilder::from(processes_, thresholds_.idleMinutes * 60, selfIdentifier, now());
    // Kept items are removed before the comparison, so a change that affects only kept items isn't
    // announced. Suggestions of other kinds pass through.
    std::erase_if(suggestions, [this](const Suggestion& s) {
        const auto* quit = std::get_if<Suggestion::Kind::QuitAll>(&s.kind.value);
        return quit && keptIDs_.count(quit->candidate.id);
    });
    if (suggestions != suggestions_) {
        suggestions_ = std::move(suggestions);
        Q_EMIT suggestionsChanged();
    }
    // Uses the levels just computed, so inbox entries are settled against the current state before
    // new alerts go out.
    inbox_->resolve(levels_);
    // The throttle follows the levels whether notifications are on or off.
    const auto fired = alertThrottle_.check(levels_, now());
    if (!sendNotifications()) return;
    // Alerts for other metrics still pass through the throttle but produce no notice here.
    for (const auto& [metric, level] : fired)
        if (metric == Metric::slowMac || metric == Metric::disk || metric == Metric::claudeSessions)
            notifier_->gui(metric, level, *system_, sessionCount(), suggestions_);
}

void Monitor::watchForFreeze(const SystemSnapshot& snapshot) {
    const auto& rates = recorder_->lastRates();
    // Bytes per second become MB per minute, so 2 MB a second counts as 120. Without rates the
    // value is 0.
    const double swapMBPerMin = rates ? rates->swapIOBytes() * 60 / double(Format::bytesPerMB) : 0;
    BlackBoxSample sample;
    sample.time = snapshot.timestamp;
    sample.pressure = MemoryPressures::ordinal(snapshot.pressure);
    sample.swapMBPerMin = swapMBPerMin;
    sample.swapUsedGB = double(snapshot.swap.used) / double(Format::bytesPerGB);
    sample.suspect = recorder_->currentSuspect(snapshot.timestamp);
    // A monotonic time beside the wall-clock one; setting the clock doesn't move it.
    sample.uptime = platform::monotonicSeconds();
    if (auto incident = blackBox_->add(sample)) report(*incident);

    // A lag source, when given, takes the place of the probe's measurement.
    const double lag = sources_.mainLag ? sources_.mainLag() : probe_->lastMainLag();
    bool stalled = false;
    // One report per stall. With lags of 12, 5, 11, 0.4 and 10, the first is reported, 11 is not
    // because the lag never fell below 1, and the last is reported again. If the black box makes
    // no incident of a lag, the flag stays clear and the next tick may try again.
    if (lag >= 10 && !reportedUILag_) {
        if (auto incident = blackBox_->uiLag(lag, snapshot.timestamp)) {
            reportedUILag_ = true;
            report(*incident);
            stalled = true;
        }
    }
    if (!stalled && lag < 1) reportedUILag_ = false;

    // Checked after the sample was added, so the ring includes this tick. The check comes first in
    // the condition and so runs even with notifications off.
    if (auto rate = forecast_.check(blackBox_->ring(), snapshot.timestamp); rate && sendNotifications())
        notifier_->freezeWarning(*rate, 60, int(sample.pressure), sample.suspect);
}

void Monitor::report(const Incident& incident) {
    // A sleep is no fault of the machine, so it neither replaces the last incident nor sends a
    // notice.
    if (incident.kind == Incident::Kind::sleep) return;
    lastIncident_ = incident;
    Q_EMIT lastIncidentChanged();
    if (sendNotifications()) announce(incident);
}

void Monitor::announce(const Incident& incident) {
    notifier_->incident(IncidentTexts::titleText(incident), IncidentTexts::describeText(incident));
}

// ---- Kept candidates and process rows -----------------------------------------------------

void Monitor::keep(const std::string& id, bool on) {
    // Edits a copy. The member changes when the settings report the write, which also signals and
    // re-evaluates, so setting it here would skip the usual path.
    std::set<std::string> ids = keptIDs_;
    if (on) ids.insert(id);
    else ids.erase(id);
    settings_->setKeptIDs(ids);
}

QuitCandidate Monitor::candidates(const ProcessRow& row) const {
    return CandidateBuilder::forRow(row, processes_, candidates_, int32_t(::getpid()));
}

// ---- Hardware and profile -----------------------------------------------------------------

void Monitor::rescanHardware() {
    // The thresholds are adopted inside the call, between the new profile and its notice.
    machine_->rescanHardware([this] { applyProfile(); });
    // The background interval comes from the profile, so the timer is set again from the new one.
    scheduleProcessTimer();
}

void Monitor::applyProfile() {
    // The defaults of the profile applied before, or built-in thresholds if none was stored. They
    // must be read before the new defaults overwrite them below.
    const Thresholds previous = settings_->profileDefaults().value_or(Thresholds{});
    const OptimizationProfile& profile = machine_->profile();
    const Thresholds adopted = thresholds_.adopting(profile.thresholds, previous);
    // Written only on a difference, because each write is announced and evaluated. thresholds_
    // itself follows through the settings signal.
    if (adopted != thresholds_) settings_->setThresholds(adopted);
    settings_->setProfileDefaults(profile.thresholds);
    forecast_.severe = profile.freezeSevereMBPerMin;
    forecast_.rising = profile.freezeRisingMBPerMin;
}

// ---- Derived readings -------------------------------------------------------------------

int Monitor::score() const {
    // Full score until a reading exists.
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
    // A snapshot stamped in the future, or a day or more old, has no usable age: 86399 seconds is
    // returned, 86400 is not.
    if (age >= 0 && age < 86400) return age;
    return std::nullopt;
}

std::optional<uint64_t> Monitor::wiredRise() const {
    TrendSamples samples;
    samples.reserve(history_.size());
    for (const HistoryPoint& point : history_) samples.emplace_back(point.timestamp, point.wired);
    // Measured up to the newest point rather than the present, so time since the last reading
    // doesn't count.
    return MemoryGrowth::wiredRise(samples, history_.empty() ? now() : history_.back().timestamp);
}

uint64_t Monitor::freeableFromCandidates() const {
    // Adds up quit suggestions only. evaluate() has already removed kept items, so they don't
    // count here.
    uint64_t sum = 0;
    for (const Suggestion& s : suggestions_)
        if (std::holds_alternative<Suggestion::Kind::QuitAll>(s.kind.value)) sum += s.freed;
    return sum;
}

QString Monitor::explanation() const {
    DerivedReadings::ExplanationInput input;
    input.system = system_;
    input.lastIncident = lastIncident_;
    // The budget and the wired rise are computed afresh on each call from the current members.
    input.budget = budget();
    input.levels = levels_;
    input.wiredRise = wiredRise();
    input.now = now();
    return DerivedReadings::explanation(input);
}

DerivedReadings::ActivityStatus Monitor::status(double cpu, TimePoint lastActive, TimePoint at) const {
    return DerivedReadings::status(cpu, lastActive, at, thresholds_.idleMinutes, monitoringStart_);
}

TimePoint Monitor::readingTime() const {
    return DerivedReadings::readingTime(system_, processes_.timestamp, Time::now());
}

Advice Monitor::advice() const {
    AdviceInput input;
    input.system = system_;
    // A pointer to the member, not a copy, so the input is meant to live only for this call.
    input.processes = &processes_;
    input.processesAge = processesAge();
    input.levels = levels_;
    input.suggestions = suggestions_;
    input.thresholds = thresholds_;
    input.score = score();
    input.budget = budget();
    // Built from the same members within this call, so the text and the levels beside it describe
    // the same state.
    input.explanation = explanation();
    input.reserve = profile().headroomReserve;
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
            if (const auto* quit = std::get_if<Suggestion::Kind::QuitAll>(&s.kind.value))
                ids.insert(quit->candidate.id);
        // Set before the page changes, so the selection is already in place when the page opens.
        // The set is empty when no quit suggestion remains.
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

} // namespace tolvane
