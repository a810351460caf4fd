// Rendering and storing a notice's text. Values take their place in one pass
// over the translated pattern, so a value that itself holds "%2" (a process
// name, a path) is never read as a marker.
#include "services/NoticeText.hpp"

#include "base/Format.hpp"
#include "measurements/Suspect.hpp"
#include "readings/SystemMetrics.hpp"
#include "readings/Thresholds.hpp"
#include "services/QtText.hpp"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <nlohmann/json.hpp>

namespace tolvane {

namespace {

// Markers are one digit, %1 to %9, and count from 1 while the values count from 0. With the values
// "a" and "b", "%2-%1" gives "b-a", "%3" stays as written because it has no value, and "%10" is
// "a" followed by "0".
QString substitute(const QString& pattern, const std::vector<QString>& values) {
    QString out;
    out.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('%') && i + 1 < pattern.size() && pattern[i + 1] >= QLatin1Char('1') &&
            pattern[i + 1] <= QLatin1Char('9')) {
            const size_t index = size_t(pattern[i + 1].unicode() - '1');
            if (index < values.size()) {
                out += values[index];
                // Steps over the digit; the loop's own increment steps over the percent sign.
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Indexed by Kind in both directions, so the order must match the enum's. The names are written to
// storage: renaming one makes fromJSON refuse texts stored under the old name.
constexpr const char* kindNames[] = {"key",      "literal", "bytes", "number",   "metric",
                                     "pressure", "suspect", "time",  "duration", "joined"};

} // namespace

// The key is kept untranslated and the values stay NoticeTexts themselves, so shown() renders all
// of it in the language in use at that moment. The key's bytes are taken as UTF-8.
NoticeText NoticeText::key(const char* key, std::vector<NoticeText> values, std::optional<int> plural) {
    NoticeText t;
    t.kind = Kind::key;
    t.text = QString::fromUtf8(key);
    t.values = std::move(values);
    t.plural = plural;
    return t;
}

// The same as key, but looked up in the translation context "TolvaneCore".
NoticeText NoticeText::coreKey(const char* key, std::vector<NoticeText> values) {
    NoticeText t = NoticeText::key(key, std::move(values));
    t.context = QStringLiteral("TolvaneCore");
    return t;
}

// Sets no kind, so the struct's default kind has to stay literal.
NoticeText NoticeText::literal(QString text) {
    NoticeText t;
    t.text = std::move(text);
    return t;
}

NoticeText NoticeText::bytes(uint64_t count, int digits) {
    NoticeText t;
    t.kind = Kind::bytes;
    t.count = count;
    t.digits = digits;
    return t;
}

NoticeText NoticeText::number(double value, int digits) {
    NoticeText t;
    t.kind = Kind::number;
    t.value = value;
    t.digits = digits;
    return t;
}

NoticeText NoticeText::metric(const QString& raw) {
    NoticeText t;
    t.kind = Kind::metric;
    t.text = raw;
    return t;
}

// A negative ordinal is raised to 0 before the cast. Otherwise -1 would become a huge unsigned
// count, which shown() caps to 2, the other end of the scale.
NoticeText NoticeText::pressure(int ordinal, bool lower) {
    NoticeText t;
    t.kind = Kind::pressure;
    t.count = uint64_t(std::max(ordinal, 0));
    t.lower = lower;
    return t;
}

NoticeText NoticeText::suspect(const std::string& stored) {
    NoticeText t;
    t.kind = Kind::suspect;
    t.text = q(stored);
    return t;
}

NoticeText NoticeText::time(TimePoint at) {
    NoticeText t;
    t.kind = Kind::time;
    t.value = at;
    return t;
}

NoticeText NoticeText::duration(double seconds) {
    NoticeText t;
    t.kind = Kind::duration;
    t.value = seconds;
    return t;
}

NoticeText NoticeText::joined(std::vector<NoticeText> parts) {
    NoticeText t;
    t.kind = Kind::joined;
    t.values = std::move(parts);
    return t;
}

// Renders by kind, calling itself for nested values. Raw values that no longer parse, of a metric
// or a suspect, are shown as stored rather than lost.
QString NoticeText::shown() const {
    QString out;
    switch (kind) {
    case Kind::key: {
        // Named variables keep the UTF-8 bytes alive while translate reads the pointers. A plural
        // of -1 is Qt's way of saying there is none; a key without a translation comes back as it
        // is.
        const QByteArray k = text.toUtf8(), c = context.toUtf8();
        const QString pattern = QCoreApplication::translate(c.constData(), k.constData(), nullptr, plural.value_or(-1));
        std::vector<QString> shownValues;
        for (const NoticeText& v : values) shownValues.push_back(v.shown());
        out = substitute(pattern, shownValues);
        break;
    }
    case Kind::literal: out = text; break;
    case Kind::bytes: out = q(Format::bytes(count, digits)); break;
    case Kind::number: out = q(Format::number(value, digits)); break;
    case Kind::metric: {
        const auto m = Metrics::fromRaw(text.toStdString());
        out = m ? q(Metrics::name(*m)) : text;
        break;
    }
    case Kind::pressure: {
        // The count may come from a stored file and be any 64-bit number. It is capped before the
        // cast to int, where 4294967296 would otherwise wrap to 0.
        const auto p = MemoryPressures::fromOrdinal(int(std::min<uint64_t>(count, 2)));
        out = q(MemoryPressures::name(p.value_or(MemoryPressure::normal)));
        break;
    }
    case Kind::suspect: {
        const auto s = Suspect::parse(text.toStdString());
        out = s ? q(s->shown()) : text;
        break;
    }
    case Kind::time: {
        // Floored to the millisecond, so 12:59:59.9995 is never shown as 13:00.
        const auto ms = static_cast<qint64>(std::floor(value * 1000.0));
        out = QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm"));
        break;
    }
    case Kind::duration: out = q(Format::duration(value)); break;
    case Kind::joined:
        for (const NoticeText& v : values) out += v.shown();
        break;
    }
    // Lowers the whole rendered text, including any values put into it.
    return lower ? out.toLower() : out;
}

// Fields at zero, empty or false are left out, and fromJSON then leaves them at the struct's
// defaults. For example, number(0, 2) is stored as kind "number" and digits 2, without a value.
nlohmann::json NoticeText::toJSON() const {
    nlohmann::json j = {{"kind", kindNames[size_t(kind)]}};
    if (!text.isEmpty()) j["text"] = text.toStdString();
    if (kind == Kind::key && context != QStringLiteral("Tolvane")) j["context"] = context.toStdString();
    if (!values.empty()) {
        nlohmann::json list = nlohmann::json::array();
        for (const NoticeText& v : values) list.push_back(v.toJSON());
        j["values"] = std::move(list);
    }
    // Tested for presence, not for zero, because a plural of 0 is different from no plural.
    if (plural) j["plural"] = *plural;
    if (count) j["count"] = count;
    if (value != 0) j["value"] = value;
    if (digits) j["digits"] = digits;
    if (lower) j["lower"] = true;
    return j;
}

// Reads strictly: a field that is there with the wrong type makes the whole text unreadable.
// Missing fields keep their defaults, and fields with unknown names are ignored.
std::optional<NoticeText> NoticeText::fromJSON(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    const auto kindField = j.find("kind");
    if (kindField == j.end() || !kindField->is_string()) return std::nullopt;
    NoticeText t;
    bool known = false;
    for (size_t i = 0; i < std::size(kindNames); ++i) {
        if (*kindField == kindNames[i]) {
            t.kind = Kind(i);
            known = true;
        }
    }
    if (!known) return std::nullopt;
    // Null means only that the field is absent. A field stored as JSON null is still returned, and
    // fails the type check that follows.
    const auto field = [&](const char* name) -> const nlohmann::json* {
        const auto it = j.find(name);
        return it == j.end() ? nullptr : &*it;
    };
    if (const auto* f = field("text")) {
        if (!f->is_string()) return std::nullopt;
        t.text = QString::fromStdString(f->get<std::string>());
    }
    if (const auto* f = field("context")) {
        if (!f->is_string()) return std::nullopt;
        t.context = QString::fromStdString(f->get<std::string>());
    }
    if (const auto* f = field("values")) {
        if (!f->is_array()) return std::nullopt;
        for (const auto& v : *f) {
            auto value = fromJSON(v);
            // One bad value, at whatever depth, refuses the whole text, so a pattern is never
            // shown with its values shifted.
            if (!value) return std::nullopt;
            t.values.push_back(std::move(*value));
        }
    }
    if (const auto* f = field("plural")) {
        if (!f->is_number_integer()) return std::nullopt;
        t.plural = f->get<int>();
    }
    if (const auto* f = field("count")) {
        // The JSON library parses whole numbers without a sign as unsigned, which is how toJSON
        // writes them; -1 and 1.0 are refused.
        if (!f->is_number_unsigned()) return std::nullopt;
        t.count = f->get<uint64_t>();
    }
    if (const auto* f = field("value")) {
        if (!f->is_number() || !std::isfinite(f->get<double>())) return std::nullopt;
        t.value = f->get<double>();
    }
    if (const auto* f = field("digits")) {
        // toJSON writes digits without a check, so a text made with more than 6 could be stored
        // but not read back.
        if (!f->is_number_integer() || f->get<int>() < 0 || f->get<int>() > 6) return std::nullopt;
        t.digits = f->get<int>();
    }
    if (const auto* f = field("lower")) {
        if (!f->is_boolean()) return std::nullopt;
        t.lower = f->get<bool>();
    }
    return t;
}

} // namespace tolvane
