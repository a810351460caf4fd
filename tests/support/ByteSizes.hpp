// The binary units the tests write their byte counts in.
#pragma once

#include <cstdint>

namespace tolvane::test {

inline constexpr uint64_t MiB = uint64_t(1) << 20;
inline constexpr uint64_t GiB = uint64_t(1) << 30;

} // namespace tolvane::test
