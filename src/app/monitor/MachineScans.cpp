// The disk scan, the launch-item read and the hardware profile.
#include "monitor/MachineScans.hpp"

#include "monitor/PoolWork.hpp"
#include "inventory/HardwareStore.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace tolvane {

// Keeps slow facts about the machine and publishes them through signals. The disk scan and the
// launch-item read copy their source function into a pool task, work there, and post each result
// back, so members change only in the posted closures. The hardware calls run directly on the
// caller's thread. The disk list starts as the whole catalog, so its rows exist before a size is
// measured.
MachineScans::MachineScans(Sources sources, std::shared_ptr<std::atomic<bool>> stopping, std::string hardwareFile,
                           QObject* parent)
    : QObject(parent), sources_(std::move(sources)), stopping_(std::move(stopping)),
      hardwareFile_(std::move(hardwareFile)), disk_(DiskScanner::catalog()) {}

void MachineScans::scanDisk() {
    // The flag stays set until the last posted closure clears it, so a second request in between
    // starts nothing.
    if (scanningDisk_) return;
    scanningDisk_ = true;
    Q_EMIT scanningDiskChanged();
    QPointer<MachineScans> self(this);
    // The task holds its own copies of the measuring function and the stop flag, and so needs no
    // member while it measures.
    QThreadPool::globalInstance()->start([self, measure = sources_.measureDiskItem, stopping = stopping_] {
        for (const DiskItem& item : DiskScanner::catalog()) {
            const auto size = measure(item.path, [&stopping] { return stopping->load(); });
            if (!self) return;
            PoolWork::post(self.data(), [self, path = item.path, size] {
                if (!self) return;
                // Rows are matched by path, and the first match takes the size. A measurement
                // without a result replaces an earlier size with none.
                for (DiskItem& shown : self->disk_)
                    if (shown.path == path) {
                        shown.bytes = size;
                        break;
                    }
                Q_EMIT self->diskChanged();
            });
        }
        if (self)
            PoolWork::post(self.data(), [self] {
                if (!self) return;
                self->scanningDisk_ = false;
                self->lastDiskScan_ = self->sources_.clock();
                Q_EMIT self->scanningDiskChanged();
                Q_EMIT self->lastDiskScanChanged();
            });
    });
}

void MachineScans::readBackgroundItems() {
    QPointer<MachineScans> self(this);
    QThreadPool::globalInstance()->start([self, read = sources_.readBackgroundItems] {
        // Reads into a local list; the member is replaced in one step by the closure below.
        auto items = read();
        if (self)
            PoolWork::post(self.data(), [self, items = std::move(items)]() mutable {
                if (!self) return;
                self->backgroundItems_ = std::move(items);
                Q_EMIT self->backgroundItemsChanged();
            });
    });
}

bool MachineScans::loadHardware() {
    HardwareStore store(hardwareFile_);
    // Must be asked before loadOrScan, since a scan made there could fill the file and hide that
    // nothing was stored.
    const bool hadStoredProfile = store.load().has_value();
    const auto loaded = store.loadOrScan(sources_.quickHardware(), sources_.scanHardware);
    hardware_ = loaded.info;
    profile_ = OptimizationProfile::forHardware(hardware_);
    // The notice is built from the hardware and profile members, so both are assigned first.
    if (loaded.rescanned) hardwareNotice_ = notice();
    // A scan with no earlier profile answers true; a scan because the machine changed answers
    // false, though it too leaves a notice.
    return loaded.rescanned && !hadStoredProfile;
}

// Blocks the caller for the length of the scan. Each member is set before its signal, so a handler
// reads the new value.
void MachineScans::rescanHardware(const std::function<void()>& adoptProfile) {
    const HardwareInfo info = sources_.scanHardware();
    HardwareStore(hardwareFile_).save(info);
    hardware_ = info;
    Q_EMIT hardwareChanged();
    profile_ = OptimizationProfile::forHardware(info);
    Q_EMIT profileChanged();
    if (adoptProfile) adoptProfile();
    hardwareNotice_ = notice();
    Q_EMIT hardwareNoticeChanged();
}

QString MachineScans::notice() const {
    return QCoreApplication::translate("Tolvane", "Đã nhận diện máy: %1. Dùng hồ sơ %2.")
        .arg(QString::fromStdString(hardware_.summary()), QString::fromStdString(profile_.name()));
}

} // namespace tolvane
