// The error of MCP client configuration edits and its words for the user.
#include "setup/MCPConfigError.hpp"

#include "base/Files.hpp"
#include "base/Localization.hpp"

namespace tolvane {

// Gives the error of a configuration edit its outward forms: the throw, a short code name for logs
// and a sentence for the user. An edit stops through fail, which packs the code, path and errno
// into the exception. The sentences are split in two: the member userText words the I/O codes,
// which need the path, and the function that takes a bare code words the others. what() can hand
// out data() because name returns string literals, which end in a null byte.
const char* MCPConfigError::what() const noexcept { return MCPConfigErrors::name(code_).data(); }

std::string MCPConfigError::userText() const {
    switch (code_) {
    case MCPConfigErrorCode::fileSystem:
        return translate("TolvaneCore", "Không ghi được %1: %2", {path_, Files::userErrorText(systemError_)});
    case MCPConfigErrorCode::write:
        return translate("TolvaneCore", "Không ghi được tệp %1. Tệp cũ vẫn giữ nguyên.", {path_});
    case MCPConfigErrorCode::changedOnDisk:
        return translate("TolvaneCore", "Tệp %1 vừa bị chương trình khác sửa. Không ghi gì; hãy thử lại.", {path_});
    default: return MCPConfigErrors::userText(code_);
    }
}

void fail(MCPConfigErrorCode code, std::string path, int systemError) {
    throw MCPConfigError(code, std::move(path), systemError);
}

namespace MCPConfigErrors {

std::string_view name(MCPConfigErrorCode code) {
    switch (code) {
    case MCPConfigErrorCode::corrupt: return "corrupt";
    case MCPConfigErrorCode::notAnObject: return "notAnObject";
    case MCPConfigErrorCode::serversNotAnObject: return "serversNotAnObject";
    case MCPConfigErrorCode::alreadyPresent: return "alreadyPresent";
    case MCPConfigErrorCode::notPresent: return "notPresent";
    case MCPConfigErrorCode::verifyFailed: return "verifyFailed";
    case MCPConfigErrorCode::fileSystem: return "fileSystem";
    case MCPConfigErrorCode::write: return "write";
    case MCPConfigErrorCode::changedOnDisk: return "changedOnDisk";
    }
    // Reached when the value matches no enumerator, such as a cast integer.
    return "corrupt";
}

std::string userText(MCPConfigErrorCode code) {
    switch (code) {
    case MCPConfigErrorCode::corrupt:
    case MCPConfigErrorCode::notAnObject:
        return translate("TolvaneCore", "Tệp cấu hình hỏng hoặc không phải JSON thường. Không ghi gì.");
    case MCPConfigErrorCode::serversNotAnObject:
        return translate("TolvaneCore", "Mục mcpServers trong tệp có dạng lạ. Không ghi gì.");
    case MCPConfigErrorCode::alreadyPresent: return translate("TolvaneCore", "Đã có mục tolvane. Không ghi gì.");
    case MCPConfigErrorCode::notPresent: return translate("TolvaneCore", "Không thấy mục tolvane. Không ghi gì.");
    case MCPConfigErrorCode::verifyFailed:
        return translate("TolvaneCore", "Kiểm lại sau khi sửa không khớp. Không ghi gì.");
    case MCPConfigErrorCode::fileSystem:
    case MCPConfigErrorCode::write:
    // These three go back to the member function, here with an empty path. It must keep a case for
    // each of them: its default calls this function, so a missing case would make the two call
    // each other without end.
    case MCPConfigErrorCode::changedOnDisk: return MCPConfigError(code).userText();
    }
    return {};
}

} // namespace MCPConfigErrors
} // namespace tolvane
