// The localized title and body of a recorded incident: the incident notice
// and the explanation on the pages show them.
#include "monitor/IncidentTexts.hpp"

#include "base/Format.hpp"

#include <QCoreApplication>
#include <QDateTime>

#include <cmath>

namespace tolvane::IncidentTexts {

namespace {

QString localTime(TimePoint t) {
    // Floored to the millisecond, so 12:59:59.9995 is never shown as 13:00.
    const auto ms = static_cast<qint64>(std::floor(t * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm"));
}

} // namespace

QString title(const Incident& incident) {
    if (incident.likelyFrozen())
        return QCoreApplication::translate("Tolvane", "Theo dõi bị gián đoạn lâu khi swap rất nặng");
    switch (incident.kind) {
    case Incident::Kind::gap: return QCoreApplication::translate("Tolvane", "Theo dõi bị gián đoạn khi máy căng");
    case Incident::Kind::uiStall: return QCoreApplication::translate("Tolvane", "Tolvane phản hồi chậm khi máy căng");
    case Incident::Kind::endedWhileStrained:
        return QCoreApplication::translate("Tolvane", "Lần trước app kết thúc bất thường khi máy căng");
    case Incident::Kind::sleep: return QCoreApplication::translate("Tolvane", "Máy ngủ");
    }
    return {};
}

QString describe(const Incident& incident) {
    const QString time = localTime(incident.start);
    const QString length = QString::fromStdString(Format::duration(incident.duration.value_or(0)));
    QString text;
    switch (incident.kind) {
    case Incident::Kind::gap:
        text = QCoreApplication::translate("Tolvane", "Lúc %1, app không lấy được số đo trong %2 khi máy đang căng.")
                   .arg(time, length);
        break;
    case Incident::Kind::uiStall:
        text = QCoreApplication::translate(
                   "Tolvane", "Lúc %1, Tolvane trả lời chậm %2 khi máy đang chịu tải; chưa xác định nguyên nhân.")
                   .arg(time, length);
        break;
    case Incident::Kind::endedWhileStrained:
        text =
            incident.rebooted.value_or(false)
                ? QCoreApplication::translate(
                      "Tolvane",
                      "Lần chạy trước của app kết thúc lúc %1 khi máy đang căng; sau đó máy đã khởi động lại.")
                      .arg(time)
                : QCoreApplication::translate(
                      "Tolvane", "Lần chạy trước của app kết thúc lúc %1 khi máy đang căng, không thoát bình thường.")
                      .arg(time);
        break;
    case Incident::Kind::sleep:
        text = QCoreApplication::translate("Tolvane", "Máy ngủ lúc %1, %2.").arg(time, length);
        break;
    }
    // Each appended sentence brings its own leading space; it stays out of
    // the keys so a translation can't lose it.
    if (incident.peakSwapMBPerMin >= 100) {
        const QString perMinute = QString::fromStdString(Format::number(incident.peakSwapMBPerMin / 1024.0, 1));
        text += QLatin1Char(' ') +
                QCoreApplication::translate("Tolvane", "Swap lúc đó khoảng %1 GB mỗi phút.").arg(perMinute);
    }
    if (!incident.suspect.empty())
        text += QLatin1Char(' ') + QCoreApplication::translate("Tolvane", "Có thể liên quan: %1.")
                                       .arg(QString::fromStdString(incident.suspect));
    return text;
}

} // namespace tolvane::IncidentTexts
