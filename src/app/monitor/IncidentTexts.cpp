// The title and body of a recorded incident: the incident notice and the
// explanation on the pages show them.
#include "monitor/IncidentTexts.hpp"

#include <QCoreApplication>

namespace tolvane::IncidentTexts {

// Turns one recorded incident into a title and a body, both built as NoticeText keys and values
// rather than finished strings, so the language is settled when they are shown. The title is one
// fixed sentence chosen by the incident. The body is a list of parts: one sentence chosen by kind,
// then optional sentences on swap and on the suspect, joined at the end. Neither function keeps
// state or changes the incident.
NoticeText titleText(const Incident& incident) {
    // Tested before the kind, so an incident judged a likely freeze gets this title whichever kind
    // it was recorded as.
    if (incident.likelyFrozen())
        return NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "Theo dõi bị gián đoạn lâu khi swap rất nặng"));
    switch (incident.kind) {
    case Incident::Kind::gap:
        return NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "Theo dõi bị gián đoạn khi máy căng"));
    case Incident::Kind::uiStall:
        return NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "Tolvane phản hồi chậm khi máy căng"));
    case Incident::Kind::endedWhileStrained:
        return NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "Lần trước app kết thúc bất thường khi máy căng"));
    case Incident::Kind::sleep: return NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "Máy ngủ"));
    }
    // Reached only by a kind value outside the cases above, which then gets an empty title.
    return {};
}

NoticeText describeText(const Incident& incident) {
    const NoticeText time = NoticeText::time(incident.start);
    // An incident without a duration is described with a length of 0.
    const NoticeText length = NoticeText::duration(incident.duration.value_or(0));
    std::vector<NoticeText> parts;
    switch (incident.kind) {
    case Incident::Kind::gap:
        parts.push_back(NoticeText::key(
            QT_TRANSLATE_NOOP("Tolvane", "Lúc %1, app không lấy được số đo trong %2 khi máy đang căng."),
            {time, length}));
        break;
    case Incident::Kind::uiStall:
        parts.push_back(NoticeText::key(
            QT_TRANSLATE_NOOP("Tolvane",
                              "Lúc %1, Tolvane trả lời chậm %2 khi máy đang chịu tải; chưa xác định nguyên nhân."),
            {time, length}));
        break;
    case Incident::Kind::endedWhileStrained:
        // Only a known reboot selects the first sentence; an unset flag reads as no reboot.
        // Neither sentence uses the length.
        parts.push_back(
            incident.rebooted.value_or(false)
                ? NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "Lần chạy trước của app kết thúc lúc %1 khi máy đang "
                                                               "căng; sau đó máy đã khởi động lại."),
                                  {time})
                : NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "Lần chạy trước của app kết thúc lúc %1 khi máy đang "
                                                               "căng, không thoát bình thường."),
                                  {time}));
        break;
    case Incident::Kind::sleep:
        parts.push_back(NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "Máy ngủ lúc %1, %2."), {time, length}));
        break;
    }
    // Each appended sentence brings its own leading space; it stays out of
    // the keys so a translation can't lose it.
    if (incident.peakSwapMBPerMin >= 100) {
        // A peak of 512 MB per minute is shown as 0.5 GB. Below 100 the sentence is left out
        // altogether.
        parts.push_back(NoticeText::literal(QStringLiteral(" ")));
        parts.push_back(NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "Swap lúc đó khoảng %1 GB mỗi phút."),
                                        {NoticeText::number(incident.peakSwapMBPerMin / 1024.0, 1)}));
    }
    // An empty suspect means none was named, so the body ends without this sentence.
    if (!incident.suspect.empty()) {
        parts.push_back(NoticeText::literal(QStringLiteral(" ")));
        parts.push_back(NoticeText::key(QT_TRANSLATE_NOOP("Tolvane", "Có thể liên quan: %1."),
                                        {NoticeText::suspect(incident.suspect)}));
    }
    return NoticeText::joined(std::move(parts));
}

} // namespace tolvane::IncidentTexts
