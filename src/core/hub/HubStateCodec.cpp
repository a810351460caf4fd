// state.json between bytes and records without a document tree in between.
#include "hub/HubStateCodec.hpp"

#include "base/Text.hpp"
#include "base/Time.hpp"

#include <charconv>
#include <cstdint>
#include <limits>

namespace tolvane::HubStateCodec {

namespace {

// ---- Reading ------------------------------------------------------------------
//
// Every step answers false for "not mine": the caller then gives up at once
// and the general reader takes the whole text.

void appendUTF8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

class Reader {
  public:
    explicit Reader(std::string_view text) : s_(text) {}

    bool take(char c) {
        space();
        if (p_ < s_.size() && s_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }

    bool atEnd() {
        space();
        return p_ == s_.size();
    }

    // A key: plain ASCII only (an escaped key is left to the general reader).
    bool key(std::string_view& out) {
        if (!take('"')) return false;
        const size_t start = p_;
        while (p_ < s_.size()) {
            const auto c = static_cast<unsigned char>(s_[p_]);
            if (c == '"') {
                out = s_.substr(start, p_ - start);
                ++p_;
                return take(':');
            }
            if (c < 0x20 || c >= 0x80 || c == '\\') return false;
            ++p_;
        }
        return false;
    }

    bool string(std::string& out) {
        if (!take('"')) return false;
        out.clear();
        size_t run = p_;
        while (p_ < s_.size()) {
            const auto c = static_cast<unsigned char>(s_[p_]);
            if (c == '"') {
                out.append(s_.substr(run, p_ - run));
                ++p_;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                out.append(s_.substr(run, p_ - run));
                ++p_;
                if (!escape(out)) return false;
                run = p_;
            } else if (c < 0x80) {
                ++p_;
            } else if (Text::decodeUTF8(s_, p_) == Text::notUTF8) { // JSON text must be UTF-8
                return false;
            }
        }
        return false;
    }

    // A JSON integer that fits in an int64_t, or one written with a fraction
    // of zeros (4.0) within ±2^53, where the general reader's double holds it
    // exactly. Any other fraction, and every exponent, is not mine.
    bool integer(int64_t& out) {
        space();
        size_t q = p_;
        const bool negative = q < s_.size() && s_[q] == '-';
        if (negative) ++q;
        const size_t digits = q;
        uint64_t value = 0;
        while (q < s_.size() && s_[q] >= '0' && s_[q] <= '9') {
            const auto digit = static_cast<uint64_t>(s_[q] - '0');
            if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
            value = value * 10 + digit;
            ++q;
        }
        if (q == digits || (s_[digits] == '0' && q - digits > 1)) return false;
        if (q < s_.size() && s_[q] == '.') {
            const size_t zeros = ++q;
            while (q < s_.size() && s_[q] == '0') ++q;
            if (q == zeros || value > uint64_t(1) << 53) return false;
            if (q < s_.size() && s_[q] >= '1' && s_[q] <= '9') return false;
        }
        if (q < s_.size() && (s_[q] == 'e' || s_[q] == 'E')) return false;
        constexpr auto largest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        if (negative) {
            if (value > largest + 1) return false;
            out = value == largest + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(value);
        } else {
            if (value > largest) return false;
            out = static_cast<int64_t>(value);
        }
        p_ = q;
        return true;
    }

    bool integer(int32_t& out) {
        int64_t wide = 0;
        if (!integer(wide) || wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max())
            return false;
        out = static_cast<int32_t>(wide);
        return true;
    }

    bool boolean(bool& out) {
        space();
        if (s_.substr(p_, 4) == "true") {
            out = true;
            p_ += 4;
            return true;
        }
        if (s_.substr(p_, 5) == "false") {
            out = false;
            p_ += 5;
            return true;
        }
        return false;
    }

    bool date(TimePoint& out) {
        std::string text;
        if (!string(text)) return false;
        const auto at = Time::parseISO8601Strict(text);
        if (!at) return false;
        out = *at;
        return true;
    }

    // `{ key: value, … }`, each value read by `field(key)`.
    template <typename Field> bool object(Field&& field) {
        if (!take('{')) return false;
        if (take('}')) return true;
        do {
            std::string_view name;
            if (!key(name) || !field(name)) return false;
        } while (take(','));
        return take('}');
    }

    template <typename Element> bool array(Element&& element) {
        if (!take('[')) return false;
        if (take(']')) return true;
        do {
            if (!element()) return false;
        } while (take(','));
        return take(']');
    }

    bool strings(std::vector<std::string>& out) {
        return array([&] { return string(out.emplace_back()); });
    }

  private:
    void space() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\n' || s_[p_] == '\r' || s_[p_] == '\t')) ++p_;
    }

    bool hex4(uint32_t& out) {
        if (p_ + 4 > s_.size()) return false;
        out = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s_[p_++];
            out <<= 4;
            if (c >= '0' && c <= '9') out |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f') out |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') out |= uint32_t(c - 'A' + 10);
            else return false;
        }
        return true;
    }

    // After a backslash: one escape, a surrogate pair whole.
    bool escape(std::string& out) {
        if (p_ >= s_.size()) return false;
        const char c = s_[p_++];
        switch (c) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: return false;
        }
        uint32_t cp = 0;
        if (!hex4(cp) || (cp >= 0xDC00 && cp <= 0xDFFF)) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low = 0;
            if (s_.substr(p_, 2) != "\\u") return false;
            p_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUTF8(out, cp);
        return true;
    }

    std::string_view s_;
    size_t p_ = 0;
};

// Which keys a record has seen: a key twice, or a required one missing, is
// left to the general reader.
class Seen {
  public:
    bool first(unsigned bit) {
        if (bits_ & (1u << bit)) return false;
        bits_ |= 1u << bit;
        return true;
    }
    bool has(unsigned required) const { return (bits_ & required) == required; }

  private:
    unsigned bits_ = 0;
};

bool identity(Reader& r, ProcessIdentity& out) {
    Seen seen;
    return r.object([&](std::string_view key) {
        if (key == "pid") return seen.first(0) && r.integer(out.pid);
        if (key == "seconds") return seen.first(1) && r.integer(out.seconds);
        if (key == "microseconds") return seen.first(2) && r.integer(out.microseconds);
        return false;
    }) && seen.has(0b111);
}

bool agent(Reader& r, AgentRecord& out) {
    Seen seen;
    return r.object([&](std::string_view key) {
        if (key == "id") return seen.first(0) && r.string(out.id);
        if (key == "tool") return seen.first(1) && r.string(out.tool);
        if (key == "project") return seen.first(2) && r.string(out.project);
        if (key == "pid") return seen.first(3) && r.integer(out.pid);
        if (key == "registeredAt") return seen.first(4) && r.date(out.registeredAt);
        if (key == "lastSeen") return seen.first(5) && r.date(out.lastSeen);
        if (key == "task") return seen.first(6) && r.string(out.task.emplace());
        if (key == "mcp") return seen.first(7) && identity(r, out.mcp.emplace());
        if (key == "session") return seen.first(8) && identity(r, out.session.emplace());
        return false;
    }) && seen.has(0b111111);
}

bool slot(Reader& r, SlotRecord& out) {
    Seen seen;
    return r.object([&](std::string_view key) {
        if (key == "id") return seen.first(0) && r.string(out.id);
        if (key == "agentID") return seen.first(1) && r.string(out.agentID);
        if (key == "kind") return seen.first(2) && r.string(out.kind);
        if (key == "acquiredAt") return seen.first(3) && r.date(out.acquiredAt);
        if (key == "expiresAt") return seen.first(4) && r.date(out.expiresAt);
        if (key == "expiredBusy") return seen.first(5) && r.boolean(out.expiredBusy.emplace());
        if (key == "busyWith") return seen.first(6) && r.strings(out.busyWith.emplace());
        return false;
    }) && seen.has(0b11111);
}

bool queueEntry(Reader& r, QueueEntry& out) {
    Seen seen;
    return r.object([&](std::string_view key) {
        if (key == "agentID") return seen.first(0) && r.string(out.agentID);
        if (key == "kind") return seen.first(1) && r.string(out.kind);
        if (key == "since") return seen.first(2) && r.date(out.since);
        if (key == "lastAsked") return seen.first(3) && r.date(out.lastAsked.emplace());
        if (key == "retryAfter") return seen.first(4) && r.integer(out.retryAfter.emplace());
        return false;
    }) && seen.has(0b111);
}

bool message(Reader& r, AgentMessage& out) {
    Seen seen;
    return r.object([&](std::string_view key) {
        if (key == "seq") return seen.first(0) && r.integer(out.seq);
        if (key == "from") return seen.first(1) && r.string(out.from);
        if (key == "text") return seen.first(2) && r.string(out.text);
        if (key == "at") return seen.first(3) && r.date(out.at);
        if (key == "to") return seen.first(4) && r.string(out.to.emplace());
        return false;
    }) && seen.has(0b1111);
}

template <typename T> bool records(Reader& r, std::vector<T>& out, bool (*one)(Reader&, T&)) {
    return r.array([&] { return one(r, out.emplace_back()); });
}

// ---- Writing ------------------------------------------------------------------
//
// Keys in byte order, as the general writer's tree keeps them.

class Writer {
  public:
    std::string out;
    bool ok = true;

    void raw(std::string_view text) { out.append(text); }

    void string(std::string_view s) {
        if (!Text::appendJSONString(out, s)) ok = false;
    }

    void integer(int64_t value) {
        char buffer[24];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
        out.append(buffer, end);
    }

    void date(TimePoint at) { string(Time::iso8601(at)); }

    void strings(const std::vector<std::string>& values) {
        out += '[';
        for (size_t i = 0; i < values.size(); ++i) {
            if (i > 0) out += ',';
            string(values[i]);
        }
        out += ']';
    }

    template <typename T> void list(const std::vector<T>& values, void (*one)(Writer&, const T&)) {
        out += '[';
        for (size_t i = 0; i < values.size(); ++i) {
            if (i > 0) out += ',';
            one(*this, values[i]);
        }
        out += ']';
    }
};

void writeIdentity(Writer& w, const ProcessIdentity& identity) {
    w.raw("{\"microseconds\":");
    w.integer(identity.microseconds);
    w.raw(",\"pid\":");
    w.integer(identity.pid);
    w.raw(",\"seconds\":");
    w.integer(identity.seconds);
    w.raw("}");
}

void writeAgent(Writer& w, const AgentRecord& a) {
    w.raw("{\"id\":");
    w.string(a.id);
    w.raw(",\"lastSeen\":");
    w.date(a.lastSeen);
    if (a.mcp) {
        w.raw(",\"mcp\":");
        writeIdentity(w, *a.mcp);
    }
    w.raw(",\"pid\":");
    w.integer(a.pid);
    w.raw(",\"project\":");
    w.string(a.project);
    w.raw(",\"registeredAt\":");
    w.date(a.registeredAt);
    if (a.session) {
        w.raw(",\"session\":");
        writeIdentity(w, *a.session);
    }
    if (a.task) {
        w.raw(",\"task\":");
        w.string(*a.task);
    }
    w.raw(",\"tool\":");
    w.string(a.tool);
    w.raw("}");
}

void writeSlot(Writer& w, const SlotRecord& s) {
    w.raw("{\"acquiredAt\":");
    w.date(s.acquiredAt);
    w.raw(",\"agentID\":");
    w.string(s.agentID);
    if (s.busyWith) {
        w.raw(",\"busyWith\":");
        w.strings(*s.busyWith);
    }
    if (s.expiredBusy) w.raw(*s.expiredBusy ? ",\"expiredBusy\":true" : ",\"expiredBusy\":false");
    w.raw(",\"expiresAt\":");
    w.date(s.expiresAt);
    w.raw(",\"id\":");
    w.string(s.id);
    w.raw(",\"kind\":");
    w.string(s.kind);
    w.raw("}");
}

void writeQueueEntry(Writer& w, const QueueEntry& q) {
    w.raw("{\"agentID\":");
    w.string(q.agentID);
    w.raw(",\"kind\":");
    w.string(q.kind);
    if (q.lastAsked) {
        w.raw(",\"lastAsked\":");
        w.date(*q.lastAsked);
    }
    if (q.retryAfter) {
        w.raw(",\"retryAfter\":");
        w.integer(*q.retryAfter);
    }
    w.raw(",\"since\":");
    w.date(q.since);
    w.raw("}");
}

void writeMessage(Writer& w, const AgentMessage& m) {
    w.raw("{\"at\":");
    w.date(m.at);
    w.raw(",\"from\":");
    w.string(m.from);
    w.raw(",\"seq\":");
    w.integer(m.seq);
    w.raw(",\"text\":");
    w.string(m.text);
    if (m.to) {
        w.raw(",\"to\":");
        w.string(*m.to);
    }
    w.raw("}");
}

} // namespace

std::optional<HubState> read(std::string_view bytes) {
    Reader r(bytes);
    HubState state;
    state.released.reset(); // a file without the key reads as absent
    Seen seen;
    const bool read = r.object([&](std::string_view key) {
        if (key == "agents") return seen.first(0) && records(r, state.agents, agent);
        if (key == "slots") return seen.first(1) && records(r, state.slots, slot);
        if (key == "queue") return seen.first(2) && records(r, state.queue, queueEntry);
        if (key == "messages") return seen.first(3) && records(r, state.messages, message);
        if (key == "seq") return seen.first(4) && r.integer(state.seq);
        if (key == "released") return seen.first(5) && r.strings(state.released.emplace());
        return false;
    });
    if (!read || !seen.has(0b11111) || !r.atEnd()) return std::nullopt;
    if (state.seq < 0 || state.seq > HubState::maxSequence) return std::nullopt;
    return state;
}

std::optional<std::string> write(const HubState& state) {
    Writer w;
    w.out.reserve(256 + 400 * (state.agents.size() + state.slots.size() + state.queue.size()) +
                  600 * state.messages.size());
    w.raw("{\"agents\":");
    w.list(state.agents, writeAgent);
    w.raw(",\"messages\":");
    w.list(state.messages, writeMessage);
    w.raw(",\"queue\":");
    w.list(state.queue, writeQueueEntry);
    if (state.released) {
        w.raw(",\"released\":");
        w.strings(*state.released);
    }
    w.raw(",\"seq\":");
    w.integer(state.seq);
    w.raw(",\"slots\":");
    w.list(state.slots, writeSlot);
    w.raw("}");
    if (!w.ok) return std::nullopt;
    return std::move(w.out);
}

} // namespace tolvane::HubStateCodec
