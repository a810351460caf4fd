// A small scanner that finds the members of a JSON object and where they lie
// in the text, so an edit can splice one member in or out and leave every
// other byte as the user wrote it. Positions are byte offsets into UTF-8
// text; every byte it compares is ASCII, so multi-byte characters pass
// through untouched. It is lenient (a missing or trailing comma is accepted):
// callers parse the text with a strict reader before scanning it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

struct JSONScanner {
    struct Member {
        std::string key;       // decoded key ("" when it can't be decoded)
        size_t keyStart = 0;   // the key's opening quote
        size_t valueStart = 0; // first byte of the value
        size_t valueEnd = 0;   // just past the value's last byte
        bool operator==(const Member&) const = default;
    };
    struct Object {
        size_t open = 0;  // its "{"
        size_t close = 0; // its "}"
        std::vector<Member> members;
        bool operator==(const Object&) const = default;
    };

    std::string_view c;

    // First position at or after `i` that is not space, tab, LF or CR; c.size() when none.
    size_t skipSpace(size_t i) const;
    // From an opening quote to just past the closing one; throws corrupt.
    size_t stringEnd(size_t i) const;
    // From a value's first byte to just past it; throws corrupt.
    size_t valueEnd(size_t i) const;
    // The object whose "{" is at `i`; throws notAnObject or corrupt.
    Object object(size_t i) const;
};

} // namespace tolvane
