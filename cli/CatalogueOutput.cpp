#include "cli/CatalogueOutput.h"

#include <cstdio>

#include "system/XString.h"

std::string JsonString(const std::wstring& text) {
    const std::string utf8 = XString::ToUtf8(text);
    std::string out = "\"";
    for (unsigned char c : utf8) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string CatalogueJson(const std::vector<CatalogueRow>& rows) {
    std::string out = "[";
    for (size_t i = 0; i < rows.size(); ++i) {
        const CatalogueRow& row = rows[i];
        out += i == 0 ? "\n  {" : ",\n  {";
        out += "\"kind\": \"" + std::string(KindName(row.kind)) + "\"";
        out += ", \"name\": " + JsonString(row.name);
        out += ", \"description\": " + JsonString(row.description);
        out += ", \"path\": " + JsonString(row.path);
        out += ", \"id\": " + JsonString(row.id);
        out += std::string(", \"icon\": ") + (row.icon ? "true" : "false");
        if (!row.profile.empty()) out += ", \"profile\": " + JsonString(row.profile);
        out += "}";
    }
    out += rows.empty() ? "]\n" : "\n]\n";
    return out;
}

std::string CatalogueText(const std::vector<CatalogueRow>& rows) {
    struct Group {
        TExtensionType kind;
        const char* title;
    };
    static constexpr Group kGroups[] = {
        {ttUninstaller, "Programs registered for uninstall"},
        {ttIE, "Internet Explorer toolbars"},
        {ttChrome, "Google Chrome extensions"},
        {ttEdge, "Microsoft Edge extensions"},
        {ttFirefox, "Mozilla Firefox add-ons"},
    };
    std::string out;
    for (const Group& group : kGroups) {
        std::string lines;
        int count = 0;
        for (const CatalogueRow& row : rows) {
            if (row.kind != group.kind) continue;
            ++count;
            lines += "  " + XString::ToUtf8(row.name) + "\n";
            if (!row.description.empty()) lines += "      " + XString::ToUtf8(row.description) + "\n";
            lines += "      id: " + XString::ToUtf8(row.id) + "\n";
        }
        if (count == 0) continue;
        out += std::string(group.title) + " (" + std::to_string(count) + ")\n" + lines + "\n";
    }
    if (rows.empty()) return "No toolbars found.\n";
    out += std::to_string(rows.size()) + (rows.size() == 1 ? " entry found.\n" : " entries found.\n");
    return out;
}

std::string RemovalLine(bool removed, TExtensionType kind, const std::wstring& name,
                        const std::optional<std::string>& error) {
    std::string line = std::string(removed ? "removed " : "failed ") + std::string(KindName(kind)) + ": " +
                       XString::ToUtf8(name);
    if (error) line += ": " + *error;
    return line;
}

std::optional<std::string> FailureReason(std::uint32_t systemError, const std::wstring& reason) {
    if (!reason.empty()) return XString::ToUtf8(reason);
    if (IsRightsFailure(systemError)) return "access denied: run as administrator";
    return std::nullopt;
}
