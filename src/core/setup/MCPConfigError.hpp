// The one error of every MCP client configuration edit: a typed exception
// carrying what went wrong, so the caller can word it for the user.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace tolvane {

enum class MCPConfigErrorCode {
    corrupt,            // not valid JSON/TOML, or the scanner met something it cannot follow
    notAnObject,        // the top level is not an object
    serversNotAnObject, // the servers member exists but is not an object/table
    alreadyPresent,     // the server entry is already there
    notPresent,         // there is no server entry to remove
    verifyFailed,       // the edited text did not re-parse to the expected content
};

class MCPConfigError final : public std::exception {
  public:
    using Code = MCPConfigErrorCode;
    explicit MCPConfigError(Code code) noexcept : code_(code) {}
    Code code() const noexcept { return code_; }
    // The case name ("corrupt", …), for logs; users see userText().
    const char* what() const noexcept override;
    bool operator==(const MCPConfigError& other) const noexcept { return code_ == other.code_; }

  private:
    Code code_;
};

namespace MCPConfigErrors {

// "corrupt", "notAnObject", …
std::string_view name(MCPConfigErrorCode code);

// What the settings view says when an edit stopped with this error; each
// text ends by telling the user that nothing was written.
std::string userText(MCPConfigErrorCode code);

} // namespace MCPConfigErrors
} // namespace tolvane
