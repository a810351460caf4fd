// Advice for the user, ordered by the memory acting on it would free: quit
// something that has been idle, restart an agent session whose memory keeps
// growing or has become large, or look at long-idle Claude Code sessions.
#pragma once

#include "base/Format.hpp"
#include "processes/ProcessSnapshot.hpp"
#include "processes/QuitCandidate.hpp"
#include "base/Time.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tolvane {

struct Suggestion {
    struct Kind {
        // Quit this candidate.
        struct QuitAll {
            QuitCandidate candidate;
            bool operator==(const QuitAll&) const = default;
        };
        // Restart this agent session to give its memory back.
        struct RestartSession {
            std::string sessionID;
            bool operator==(const RestartSession&) const = default;
        };
        // Look at the idle Claude Code sessions and end those that are done.
        struct ArchiveClaudeSessions {
            bool operator==(const ArchiveClaudeSessions&) const = default;
        };

        std::variant<QuitAll, RestartSession, ArchiveClaudeSessions> value;

        static Kind quitAll(QuitCandidate candidate) { return {QuitAll{std::move(candidate)}}; }
        static Kind restartSession(std::string sessionID) { return {RestartSession{std::move(sessionID)}}; }
        static Kind archiveClaudeSessions() { return {ArchiveClaudeSessions{}}; }
        bool operator==(const Kind&) const = default;
    };

    // "phien-claude", a quit candidate's id, or "phinh:" + a session id.
    std::string id;
    Kind kind;
    std::string title;
    std::string detail;
    uint64_t freed = 0; // bytes acting on it would free

    bool operator==(const Suggestion&) const = default;
};

namespace SuggestionBuilder {

// The part of a session's memory a restart is not counted as freeing.
inline constexpr uint64_t restartBaseline = 250 * Format::bytesPerMB;
// A quit suggestion needs at least this much memory…
inline constexpr uint64_t minimumQuitFootprint = 200 * Format::bytesPerMB;
// …and less CPU than this (percent of one core).
inline constexpr double idleCPU = 2.0;

// The advice for one snapshot, largest `freed` first. `idleTime` is in seconds.
std::vector<Suggestion> from(const ProcessSnapshot& snapshot, double idleTime,
                             const std::optional<std::string>& selfIdentifier, TimePoint now);

} // namespace SuggestionBuilder
} // namespace tolvane
