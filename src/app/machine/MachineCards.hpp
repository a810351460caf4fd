// The machine page's texts and cards: the pure rules that turn the hardware
// record, the profile and a live reading into words, and the card widgets of
// the page's detail grid, tools and profile sections.
#pragma once

#include "inventory/DisplayInfo.hpp"
#include "inventory/HardwareInfo.hpp"
#include "inventory/MacLive.hpp"
#include "inventory/OptimizationProfile.hpp"
#include "readings/SystemMetrics.hpp"

#include <QString>
#include <QWidget>

#include <optional>
#include <string_view>

namespace tolvane::MachineTexts {

// Exact, case-sensitive: "nominal", "fair", "serious", "critical"; anything else "Không đọc được".
QString thermalText(std::string_view thermal);
// "<px w> x <px h> điểm ảnh, hiển thị như <w> x <h>, <Hz> Hz" (rate rounded half
// away from zero), or "…, tần số không đọc được" without a rate.
QString displayText(const DisplayInfo& display);
// The form-factor symbol from the model name, then the DMI chassis type
// (laptop types → laptop, desktop and tower types → desktop), then laptop.
std::string_view symbolFor(const std::string& modelName, std::optional<int> chassisType = std::nullopt);
// The DMI chassis type of this machine, when the firmware states one; read
// by the platform layer on the first call and kept.
std::optional<int> chassisType();
// "<chip> · <ram> GB · Linux <kernel>".
QString heroLine(const HardwareInfo& hardware);
// The share of the system disk in use as the disk page and `df` count it
// (the root reserve neither used nor free), clamped to 0…1; none without a
// reading or with no room outside the reserve.
std::optional<double> diskRatio(const std::optional<Disk>& disk);
// The drive's medium as stored ("Solid State", "Rotational"), in the user's
// language; any other value as it is.
QString mediumText(const std::string& medium);
// The kernel's battery health word ("Good", "Overheat", …) in the user's
// language; a word the kernel added later as it is.
QString batteryHealthText(const std::string& health);
// The profile's pill text, looked up.
QString profileName(const OptimizationProfile& profile);

} // namespace tolvane::MachineTexts

namespace tolvane {
class Card;
}

namespace tolvane::MachineCards {

// Lets `card` give its wrapped texts the height they wrap to.
void heightFollowsText(Card* card);
// A label and value line; an absent value reads "Không đọc được".
QWidget* row(const QString& label, const std::optional<QString>& value, QWidget* parent);

QWidget* chip(const HardwareInfo& hardware, QWidget* parent);
QWidget* disk(const HardwareInfo& hardware, const std::optional<MacLive>& live, QWidget* parent);
QWidget* battery(const BatteryInfo& battery, QWidget* parent);
QWidget* display(const std::optional<MacLive>& live, QWidget* parent);
QWidget* system(const HardwareInfo& hardware, const std::optional<MacLive>& live, QWidget* parent);
QWidget* tools(const HardwareInfo& hardware, QWidget* parent);
// `accent` tints the profile pill.
QWidget* profile(const OptimizationProfile& profile, const QColor& accent, QWidget* parent);

} // namespace tolvane::MachineCards
