// SIGTERM, SIGINT and SIGHUP end the app through its normal quit path
// (QCoreApplication::quit), so everything that runs at quit still runs.
#pragma once

namespace tolvane::QuitSignals {
// Call once, after the QCoreApplication exists.
void install();
} // namespace tolvane::QuitSignals
