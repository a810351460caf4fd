// Short local stamps for the pages, and sizes kept whole across lines.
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

// Matched by hand, not with a regular expression: the advice card is on the
// overview and in the popover, and compiling one pulls several hundred kB of
// the regex library into memory for as long as the app runs.
QString keepSizesTogether(QString text) {
    const auto wordCharacter = [](QChar c) {
        return c.isLetterOrNumber() || c.isMark() || c.category() == QChar::Punctuation_Connector;
    };
    for (qsizetype at = text.indexOf(u' ', 1); at > 0; at = text.indexOf(u' ', at + 1)) {
        const QStringView unit = QStringView(text).mid(at + 1, 2);
        if (!text[at - 1].isDigit() || (unit != u"MB" && unit != u"GB")) continue;
        if (at + 3 < text.size() && wordCharacter(text[at + 3])) continue;
        text[at] = QChar(0x00A0);
    }
    return text;
}

} // namespace tolvane
