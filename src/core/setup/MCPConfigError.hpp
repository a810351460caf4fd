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
    // The file work around an edit; these carry the path and the system's error.
    fileSystem,    // a folder or the backup could not be made
    write,         // the new file could not be written or put in place
    changedOnDisk, // the file changed after it was read: the edit would undo that change
};

class MCPConfigError final : public std::exception {
  public:
    using Code = MCPConfigErrorCode;
    explicit MCPConfigError(Code code, std::string path = {}, int systemError = 0) noexcept
        : code_(code), path_(std::move(path)), systemError_(systemError) {}
    Code code() const noexcept { return code_; }
    // The file an I/O code is about; empty for the edit codes.
    const std::string& path() const noexcept { return path_; }
    // errno of the failed call, 0 when there was none.
    int systemError() const noexcept { return systemError_; }
    // The case name ("corrupt", …), for logs; users see userText().
    const char* what() const noexcept override;
    // What the settings view says when an edit stopped with this error.
    std::string userText() const;
    bool operator==(const MCPConfigError&) const noexcept = default;

  private:
    Code code_;
    std::string path_;
    int systemError_ = 0;
};

// Throws the error; every setup file stops an edit through this.
[[noreturn]] void fail(MCPConfigErrorCode code, std::string path = {}, int systemError = 0);

namespace MCPConfigErrors {

// "corrupt", "notAnObject", …
std::string_view name(MCPConfigErrorCode code);

// What the settings view says when an edit stopped with this code; each
// text ends by telling the user that nothing was written. The I/O codes
// need their path: for them use MCPConfigError::userText().
std::string userText(MCPConfigErrorCode code);

} // namespace MCPConfigErrors
} // namespace tolvane
