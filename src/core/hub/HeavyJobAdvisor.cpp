// The heavy-job advice rules and their exact English reasons.
#include "hub/HeavyJobAdvisor.hpp"

#include "base/Numbers.hpp"

#include <algorithm>

namespace tolvane {

// Weighs a machine status, the profile's swap thresholds and the state of the heavy-job slot into
// one decision with its reason, and turns that advice into JSON. The rules are a chain of early
// returns, so their order is their priority and each one may rely on those before it having
// failed. The texts and the confidence are built once near the top and shared by the later
// returns. Nothing is stored or reserved here.
nlohmann::json toJSON(const CanStartAdvice& advice) {
    nlohmann::json object{{"decision", advice.decision}, {"reason", advice.reason}};
    if (advice.retryAfterSeconds) object["retryAfterSeconds"] = *advice.retryAfterSeconds;
    if (advice.confidence) object["confidence"] = *advice.confidence;
    return object;
}

namespace HeavyJobAdvisor {

CanStartAdvice advise(HeavyKind kind, const std::optional<MachineStatus>& status, const OptimizationProfile& profile,
                      const std::vector<HeavyHolder>& otherHolders, long long queueAhead,
                      const std::optional<std::string>& busyHolder, TimePoint /*now*/) {
    const std::optional<std::string> pressure = status ? status->pressure : std::nullopt;
    const std::optional<double> swap = status ? status->swapMBPerMin : std::nullopt;

    // One reading is enough to go on; past this line at least one of pressure and swap is present,
    // and a lone one only lowers the confidence.
    if (!status || (!pressure && !swap)) return {"unknown", "No machine data (Tolvane status unavailable).", {}, {}};

    const std::string pressureText = "pressure " + (pressure ? *pressure : std::string("unknown"));
    // A rate can only be non-finite or huge in a damaged file; toInt64 keeps the text defined then.
    const std::string swapText =
        swap ? "swap " + Numbers::formatInteger(Numbers::toInt64(*swap)) + " MB/min" : "swap: not measured yet";
    const std::optional<std::string> confidence =
        (!pressure || !swap) ? std::optional<std::string>("low") : std::nullopt;
    const bool isOther = kind == HeavyKind::other;

    // Stands before the light-job return, so it stops light jobs too. The threshold is inclusive:
    // a swap rate equal to it already gives "no".
    if ((pressure && *pressure == "critical") || (swap && *swap >= profile.freezeSevereMBPerMin)) {
        return {"no",
                "The Mac is badly short of RAM (" + pressureText + ", " + swapText + "). Close sessions or apps first.",
                120, confidence};
    }
    if (busyHolder && !isOther) {
        return {"wait",
                "A heavy job of " + *busyHolder +
                    " is still running (its slot time is up; after 2 hours it is shown to the user, who may release "
                    "the slot).",
                60, confidence};
    }
    // Works on a copy, because the strained reason below needs the lowercase text in mid-sentence.
    // The text always starts with "pressure ", so index 0 exists.
    std::string goText = pressureText;
    goText[0] = 'P';
    goText += ", " + swapText + ", no other heavy job reserved.";
    if (isOther) return {"go", goText, {}, confidence};

    if (!otherHolders.empty()) {
        // The holder whose lease ends first; the first of equals.
        const HeavyHolder* first = &otherHolders.front();
        for (const auto& holder : otherHolders)
            if (holder.secondsLeft < first->secondsLeft) first = &holder;
        // Whole minutes are rounded down while the retry is clamped: 10 s left reads "0 min left"
        // with a retry after 30 s, and 3600 s reads "60 min left" with a retry after 300 s.
        return {"wait",
                first->holder + " holds the heavy-job slot (" + Numbers::formatInteger(first->secondsLeft / 60) +
                    " min left).",
                std::clamp(first->secondsLeft, 30LL, 300LL), confidence};
    }
    if (queueAhead > 0) {
        return {"wait",
                Numbers::formatInteger(queueAhead) + " agent(s) are waiting before you; you would be number " +
                    Numbers::formatInteger(queueAhead + 1) + ".",
                60, confidence};
    }
    // Reached only by a heavy job with no holder or queue before it; this lower threshold delays
    // the job where the severe one refuses it.
    if ((pressure && *pressure == "warning") || (swap && *swap >= profile.freezeRisingMBPerMin)) {
        return {"wait", "The Mac is strained (" + pressureText + ", " + swapText + ").", 60, confidence};
    }
    return {"go", goText, {}, confidence};
}

int capacity(const OptimizationProfile&) { return 1; }

} // namespace HeavyJobAdvisor
} // namespace tolvane
