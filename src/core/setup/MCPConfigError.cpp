// The error of MCP client configuration edits and its words for the user.
#include "setup/MCPConfigError.hpp"

#include "base/Localization.hpp"

namespace tolvane {

const char* MCPConfigError::what() const noexcept { return MCPConfigErrors::name(code_).data(); }

namespace MCPConfigErrors {

std::string_view name(MCPConfigErrorCode code) {
    switch (code) {
    case MCPConfigErrorCode::corrupt: return "corrupt";
    case MCPConfigErrorCode::notAnObject: return "notAnObject";
    case MCPConfigErrorCode::serversNotAnObject: return "serversNotAnObject";
    case MCPConfigErrorCode::alreadyPresent: return "alreadyPresent";
    case MCPConfigErrorCode::notPresent: return "notPresent";
    case MCPConfigErrorCode::verifyFailed: return "verifyFailed";
    }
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
    }
    return {};
}

} // namespace MCPConfigErrors
} // namespace tolvane
