// A measured change of memory or swap in use as the log and the result card
// show it: an arrow for its direction and the size without a sign, so a rise
// never reads as "↓ -100 MB".
#pragma once

#include "readings/MeasuredDrop.hpp"

#include <QString>

#include <cstdint>

namespace tolvane::DropText {
// "RAM ↓ 474 MB" when memory in use fell by `drop` bytes (or stayed), "RAM ↑
// 474 MB" when it grew (`drop` negative).
QString ram(int64_t drop);
// The same for swap: "swap ↓ …" / "swap ↑ …".
QString swap(int64_t drop);
// "RAM ↓ 474 MB · swap ↑ 12 MB".
QString both(const MeasuredDrop& drop);
} // namespace tolvane::DropText
