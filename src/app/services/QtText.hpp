// The one bridge from the core's UTF-8 strings and time points to Qt's text:
// every page converts and stamps the same way.
#pragma once

#include "base/Time.hpp"

#include <QString>

#include <string_view>

namespace tolvane {

inline QString q(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// "dd/MM HH:mm" in local time, digits as written in both languages: the
// action log's and the scans' short stamp.
QString shortStamp(TimePoint date);

// `text` with the space inside each size ("1.5 GB", "300 MB") made
// unbreakable, so that a wrapped line never ends between figure and unit.
QString keepSizesTogether(QString text);

} // namespace tolvane
