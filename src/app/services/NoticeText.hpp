// A notice's title or body as the inbox keeps it: untranslated keys with the
// values that go into them (bytes, numbers, a metric, a stored suspect …),
// put in the display language only when shown, so a notice reads in the
// language of the day it is read, not of the day it was raised.
#pragma once

#include "base/Time.hpp"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace tolvane {

struct NoticeText {
    enum class Kind {
        key,      // `text` translated in `context`, `values` in place of %1, %2, …
        literal,  // `text` as it is: a name, or what an earlier build wrote
        bytes,    // `count` through the byte formatter with `digits`
        number,   // `value` through the number formatter with `digits`
        metric,   // the name of the metric whose raw value is `text`
        pressure, // the name of the memory pressure of ordinal `count`
        suspect,  // a stored suspect
        time,     // `value` as local "HH:mm"
        duration, // `value` seconds through the duration formatter
        joined,   // `values` one after another
    };

    Kind kind = Kind::literal;
    QString text;
    QString context = QStringLiteral("Tolvane");
    std::vector<NoticeText> values;
    std::optional<int> plural; // %n of a counted key
    uint64_t count = 0;
    double value = 0;
    int digits = 0;
    bool lower = false; // shown in lower case, as a word inside a sentence

    bool operator==(const NoticeText&) const = default;

    static NoticeText key(const char* key, std::vector<NoticeText> values = {}, std::optional<int> plural = {});
    static NoticeText coreKey(const char* key, std::vector<NoticeText> values = {});
    static NoticeText literal(QString text);
    static NoticeText bytes(uint64_t count, int digits = 1);
    static NoticeText number(double value, int digits);
    static NoticeText metric(const QString& raw);
    static NoticeText pressure(int ordinal, bool lower);
    static NoticeText suspect(const std::string& stored);
    static NoticeText time(TimePoint at);
    static NoticeText duration(double seconds);
    static NoticeText joined(std::vector<NoticeText> parts);

    bool empty() const { return kind == Kind::literal && text.isEmpty(); }
    // In the display language.
    QString shown() const;

    nlohmann::json toJSON() const;
    // None when the value is not one this build wrote.
    static std::optional<NoticeText> fromJSON(const nlohmann::json& json);
};

} // namespace tolvane
