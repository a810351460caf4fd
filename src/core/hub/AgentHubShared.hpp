// What the source files of the agent hub share among themselves and show
// nobody else: the cut of stored texts and the look-up of an agent by id.
#pragma once

#include "hub/AgentHub.hpp"
#include "hub/HubRecords.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvane::HubShared {

// A stored text: its first `characters` user-perceived characters, and no more
// than four bytes per character in all, so that one "character" of a letter
// with a hundred thousand combining marks can't grow the state by megabytes.
// The byte cut falls between characters: a character that does not fit whole
// is left out.
std::string cutText(std::string_view text, size_t characters);

const AgentRecord* findAgent(const HubState& state, const std::string& id);
AgentRecord* findAgent(HubState& state, const std::string& id);
// The agent's own record (AgentRef::holds), none for a record of its id made by another server.
AgentRecord* findAgent(HubState& state, const AgentRef& agent);

} // namespace tolvane::HubShared
