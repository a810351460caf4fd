// Short local stamps for the pages.
#include "services/QtText.hpp"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <cmath>

namespace tolvane {

QString shortStamp(TimePoint date) {
    const auto moment = QDateTime::fromSecsSinceEpoch(qint64(std::floor(date)), QTimeZone::systemTimeZone());
    return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(moment, QStringLiteral("dd/MM HH:mm"));
}

} // namespace tolvane
