// What the app knows about the machine beyond the live readings: the sizes
// of the disk catalog's folders, the launch items, and the hardware with the
// optimization profile it selects. The disk scan and the launch-item read run
// on the thread pool and publish on the GUI thread; the hardware is read at
// start (scanned only when the machine changed) and on the user's request.
#pragma once

#include "base/Time.hpp"
#include "inventory/BackgroundItemReader.hpp"
#include "inventory/DiskScanner.hpp"
#include "inventory/HardwareInfo.hpp"
#include "inventory/HardwareScanner.hpp"
#include "inventory/OptimizationProfile.hpp"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tolvane {

class MachineScans final : public QObject {
    Q_OBJECT
  public:
    struct Sources {
        // The size of one catalog folder; runs on the pool and should give up
        // when `shouldStop` says so.
        std::function<std::optional<std::uint64_t>(const std::string& path, const DiskScanner::StopTest& shouldStop)>
            measureDiskItem;
        std::function<std::vector<BackgroundItem>()> readBackgroundItems; // runs on the pool
        std::function<HardwareInfo()> scanHardware;
        std::function<HardwareScanner::Quick()> quickHardware;
        std::function<TimePoint()> clock;
    };

    // `hardwareFile` is where the hardware profile is stored. Pool work stops
    // once `stopping` is set. Reads nothing yet.
    MachineScans(Sources sources, std::shared_ptr<std::atomic<bool>> stopping, std::string hardwareFile,
                 QObject* parent = nullptr);

    const std::vector<DiskItem>& disk() const { return disk_; }
    bool scanningDisk() const { return scanningDisk_; }
    std::optional<TimePoint> lastDiskScan() const { return lastDiskScan_; }
    // Measures the catalog's folders one after the other, publishing each;
    // does nothing while a scan runs.
    void scanDisk();

    const std::vector<BackgroundItem>& backgroundItems() const { return backgroundItems_; }
    void readBackgroundItems();

    const HardwareInfo& hardware() const { return hardware_; }
    const OptimizationProfile& profile() const { return profile_; }
    const std::optional<QString>& hardwareNotice() const { return hardwareNotice_; }

    // At start, without signals: the stored hardware, or a fresh scan when
    // the machine no longer matches it (then with a notice). Answers whether
    // this was the first profile this user ever had stored, scanned now.
    bool loadHardware();
    // Scans and stores the hardware and publishes it, its profile and the
    // notice; `adoptProfile` runs once the new profile is published, before the notice.
    void rescanHardware(const std::function<void()>& adoptProfile);

  Q_SIGNALS:
    void diskChanged();
    void scanningDiskChanged();
    void lastDiskScanChanged();
    void backgroundItemsChanged();
    void hardwareChanged();
    void profileChanged();
    void hardwareNoticeChanged();

  private:
    QString notice() const;

    Sources sources_;
    std::shared_ptr<std::atomic<bool>> stopping_;
    std::string hardwareFile_;
    std::vector<DiskItem> disk_;
    bool scanningDisk_ = false;
    std::optional<TimePoint> lastDiskScan_;
    std::vector<BackgroundItem> backgroundItems_;
    HardwareInfo hardware_;
    OptimizationProfile profile_;
    std::optional<QString> hardwareNotice_;
};

} // namespace tolvane
