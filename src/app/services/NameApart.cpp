// The words that tell same-named candidates apart, made from one pair of keys
// whether they are shown or stored, and read back from stored words by hand.
#include "services/NameApart.hpp"

#include <QCoreApplication>

#include <cstdint>
#include <optional>

namespace tolvane::NameApart {

namespace {

constexpr const char* onePattern = QT_TRANSLATE_NOOP("Tolvane", "PID %1");
constexpr const char* severalPattern = QT_TRANSLATE_N_NOOP("Tolvane", "PID %1 · %n tiến trình");
constexpr QStringView separatorText = u" · ";

// The number written in ASCII digits (at most 12) at `at` in `text`, `at` moved past it.
std::optional<qint64> number(const QString& text, qsizetype& at) {
    const qsizetype start = at;
    while (at < text.size() && at - start < 12 && text[at] >= u'0' && text[at] <= u'9') ++at;
    if (at == start || (at < text.size() && text[at] >= u'0' && text[at] <= u'9')) return std::nullopt;
    return QStringView(text).mid(start, at - start).toLongLong();
}

} // namespace

QString shown(int32_t pid, size_t processes) {
    if (processes <= 1) return QCoreApplication::translate("Tolvane", onePattern).arg(pid);
    return QCoreApplication::translate("Tolvane", severalPattern, nullptr, int(processes)).arg(pid);
}

QString stored(int32_t pid, size_t processes) {
    if (processes <= 1) return QString::fromUtf8(onePattern).arg(pid);
    return QString::fromUtf8(severalPattern).replace(QStringLiteral("%n"), QString::number(processes)).arg(pid);
}

QString joined(const QString& name, const QString& words) { return name + separator() + words; }

QString separator() { return separatorText.toString(); }

std::optional<Apart> read(const QString& words) {
    // The numbers are read, and the words taken as stored only when writing
    // them again gives them back.
    if (!words.startsWith(u"PID ")) return std::nullopt;
    qsizetype at = 4;
    const auto pid = number(words, at);
    if (!pid || *pid > INT32_MAX) return std::nullopt;
    qint64 processes = 1;
    if (at < words.size()) {
        if (!QStringView(words).mid(at).startsWith(separatorText)) return std::nullopt;
        at += separatorText.size();
        const auto count = number(words, at);
        if (!count || *count < 2 || *count > INT32_MAX) return std::nullopt;
        processes = *count;
    }
    const Apart apart{int32_t(*pid), size_t(processes)};
    if (stored(apart) != words) return std::nullopt;
    return apart;
}

} // namespace tolvane::NameApart
