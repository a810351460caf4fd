// The measured change's words: one key per direction, the size through the
// byte formatter.
#include "services/DropText.hpp"

#include "base/Format.hpp"
#include "services/QtText.hpp"

#include <QCoreApplication>

namespace tolvane::DropText {

namespace {

// The magnitude without negating INT64_MIN in signed arithmetic.
QString size(int64_t drop) { return q(Format::bytes(drop >= 0 ? uint64_t(drop) : uint64_t(0) - uint64_t(drop), 1)); }

} // namespace

QString ram(int64_t drop) {
    return (drop >= 0 ? QCoreApplication::translate("Tolvane", "RAM ↓ %1")
                      : QCoreApplication::translate("Tolvane", "RAM ↑ %1"))
        .arg(size(drop));
}

QString swap(int64_t drop) {
    return (drop >= 0 ? QCoreApplication::translate("Tolvane", "swap ↓ %1")
                      : QCoreApplication::translate("Tolvane", "swap ↑ %1"))
        .arg(size(drop));
}

QString both(const MeasuredDrop& drop) { return ram(drop.ram) + QStringLiteral(" · ") + swap(drop.swap); }

} // namespace tolvane::DropText
