// The likeliest cause of a strain as the recorders store it: what grew most
// in the minutes before, as a key and a value. A work group is named by its
// untranslated key ("Hệ thống"), anything else (an agent session) by its own
// name; the growth is a count of bytes written in whole megabytes. The stored
// text is "<key> +<N> MB", the same in every display language; it is put in
// the reader's language only when shown.
#pragma once

#include "processes/WorkCategory.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

struct Suspect {
    std::string key;     // a group's untranslated key, or a session's own name
    uint64_t growth = 0; // bytes

    bool operator==(const Suspect&) const = default;

    // The key a work group is stored by (its name before translation).
    static std::string groupKey(WorkCategory group);

    // "<key> +<N> MB", N the growth in whole megabytes (rounded down).
    std::string text() const;
    // A stored text back. Builds before the stored keys wrote a group's name
    // in the display language: its English name reads back as the key. Any
    // text that is not "<name> +<N> MB" reads back whole as the key, with no
    // growth, so nothing stored is lost.
    static std::optional<Suspect> parse(std::string_view text);
    // The key in the display language and the growth through the byte
    // formatter: "Hệ thống +18,5 GB" / "System +18.5 GB".
    std::string shown() const;
};

} // namespace tolvane
