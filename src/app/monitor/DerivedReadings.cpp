// The plain-language explanation of the current levels, the activity status
// of an app, session or server and the time it is judged at, from the
// monitor's published state.
#include "monitor/DerivedReadings.hpp"

#include "base/Format.hpp"
#include "monitor/IncidentTexts.hpp"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace tolvane::DerivedReadings {

namespace {

// An incident stays part of the explanation for two hours.
constexpr double incidentRelevance = 7200;
// Activity in the first seconds of monitoring is the first reading, not use.
constexpr double monitoringWarmUp = 15;

QString bytes(uint64_t count, int digits) { return QString::fromStdString(Format::bytes(count, digits)); }

// A metric without an entry counts as not above, so a missing reading adds no sentence.
bool above(const std::map<Metric, Level>& levels, Metric metric) {
    const auto it = levels.find(metric);
    return it != levels.end() && it->second != Level::ok;
}

} // namespace

// Each test adds at most one sentence, and the order of the tests is the order in the text.
// Several can apply at once; they are joined by spaces. Without a system reading the result is
// empty.
QString explanation(const ExplanationInput& input) {
    if (!input.system) return {};
    const SystemSnapshot& system = *input.system;
    QStringList sentences;
    // Measured from the incident's start, not its end: one that began 7199 seconds ago is still
    // told, one that began 7200 seconds ago is not.
    if (input.lastIncident && input.now - input.lastIncident->start < incidentRelevance)
        sentences << IncidentTexts::describe(*input.lastIncident);
    if (input.budget && input.budget->overflow() > 0)
        sentences << QCoreApplication::translate("Tolvane", "Các app cần %1, máy có %2.")
                         .arg(bytes(input.budget->demand(), 1), bytes(input.budget->totalRAM, 0));
    if (system.pressure != MemoryPressure::normal)
        sentences << QCoreApplication::translate("Tolvane", "Áp lực bộ nhớ: %1.")
                         .arg(QString::fromStdString(MemoryPressures::name(system.pressure)));
    if (above(input.levels, Metric::swap))
        sentences << QCoreApplication::translate("Tolvane",
                                                 "Swap đang dùng %1. Dung lượng swap cao chưa đủ để kết luận máy chậm.")
                         .arg(bytes(system.swap.used, 1));
    // The level decides whether the sentence appears; the five-minute load is only the figure
    // shown. translate() fills %n with the core count before arg() fills %1.
    if (above(input.levels, Metric::load))
        sentences << QCoreApplication::translate("Tolvane", "CPU đang tải %1 trên %n nhân.", nullptr,
                                                 int(system.coreCount))
                         .arg(QString::fromStdString(Format::number(system.load.m5, 0)));
    if (above(input.levels, Metric::disk))
        sentences << QCoreApplication::translate("Tolvane", "Ổ chỉ còn %1.").arg(bytes(system.disk.free, 0));
    // The rise in wired memory has no level of its own, so it is tested apart. It also keeps out
    // the "nothing above its threshold" sentence, which appears only when no other sentence was
    // added.
    if (input.wiredRise) {
        sentences << QCoreApplication::translate(
                         "Tolvane",
                         "RAM wired của hệ thống tăng %1 trong 30 phút, chưa xác định nguyên nhân. Nếu máy chậm và mức "
                         "này tiếp tục tăng, hãy lưu việc và cân nhắc khởi động lại.")
                         .arg(bytes(*input.wiredRise, 1));
    } else if (sentences.isEmpty()) {
        sentences << QCoreApplication::translate("Tolvane",
                                                 "Các chỉ số đang theo dõi chưa vượt ngưỡng cảnh báo đã đặt.");
    }
    return sentences.join(QLatin1Char(' '));
}

// The order of the tests matters: current CPU use of 2 or more wins however old lastActive is.
// Below that, with idleMinutes at 30, an app turns orange once it has been idle for 1800 seconds.
ActivityStatus status(double cpu, TimePoint lastActive, TimePoint now, double idleMinutes, TimePoint monitoringStart) {
    if (cpu >= 2) return {QCoreApplication::translate("Tolvane", "Đang chạy"), StatusColour::green};
    const double idle = now - lastActive;
    const QString length = QString::fromStdString(Format::duration(idle));
    if (idle >= idleMinutes * 60)
        return {QCoreApplication::translate("Tolvane", "Ít CPU %1").arg(length), StatusColour::orange};
    // With monitoring started at 1000, a last activity at 1010 is before 1015 and proves no use,
    // so the app is only being watched. The idle test comes first, so such an app still turns
    // orange once it has been quiet long enough.
    if (lastActive < monitoringStart + monitoringWarmUp)
        return {QCoreApplication::translate("Tolvane", "Đang theo dõi"), StatusColour::secondary};
    return {QCoreApplication::translate("Tolvane", "Có CPU %1 trước").arg(length), StatusColour::green};
}

// The newer of the two readings is the time to judge at; 0 stands for no reading. A system reading
// at 500 and processes read at 480 give 500. The wall clock is used only when neither exists, so
// ages don't grow while readings stand still.
TimePoint readingTime(const std::optional<SystemSnapshot>& system, TimePoint processesRead, TimePoint wallClock) {
    TimePoint latest = 0;
    if (system) latest = system->timestamp;
    latest = std::max(latest, processesRead);
    return latest > 0 ? latest : wallClock;
}

} // namespace tolvane::DerivedReadings
