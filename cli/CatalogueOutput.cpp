/*
 * Turns catalogue rows and removal results into the UTF-8 strings quillmere-cli prints; nothing
 * here writes to the console itself. Text for people goes through Shown, which escapes control
 * characters before the conversion to UTF-8, while the rows' texts in JSON go through JsonString,
 * which escapes quotes and backslashes as well. No state is kept between calls. RemovalLine takes
 * its error text ready made, and FailureReason can supply it.
 */
#include "cli/CatalogueOutput.h"

#include "cli/ConsoleText.h"
#include "system/XString.h"

namespace {
std::string Shown(const std::wstring& text) { return XString::ToUtf8(ConsoleText(text)); }
}  // namespace

std::string JsonString(const std::wstring& text) {
    // JSON itself only needs the C0 controls escaped; DEL, the C1 controls and
    // the bidirectional controls are escaped too, since the array is read in
    // terminals as well. The value a parser gives back is the same.
    std::string out = "\"";
    std::wstring plain;  // a run of characters written as UTF-8, surrogate pairs kept together
    // Both halves of a surrogate pair must reach ToUtf8 in one call, so a run is converted only
    // before an escape and at the end.
    auto flush = [&] {
        out += XString::ToUtf8(plain);
        plain.clear();
    };
    for (wchar_t c : text) {
        const char* named = nullptr;
        switch (c) {
            case L'"': named = "\\\""; break;
            case L'\\': named = "\\\\"; break;
            case L'\b': named = "\\b"; break;
            case L'\f': named = "\\f"; break;
            case L'\n': named = "\\n"; break;
            case L'\r': named = "\\r"; break;
            case L'\t': named = "\\t"; break;
            default: break;
        }
        if (named) {
            flush();
            out += named;
        } else if (IsHiddenControl(c)) {
            flush();
            out += XString::ToUtf8(ConsoleText(std::wstring_view(&c, 1)));
        } else {
            plain += c;
        }
    }
    flush();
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
    // With no rows the array closes on the line it began, as "[]"; otherwise the bracket gets a
    // line of its own.
    out += rows.empty() ? "]\n" : "\n]\n";
    return out;
}

std::string CatalogueText(const std::vector<CatalogueRow>& rows) {
    struct Group {
        TExtensionType kind;
        const char* title;
    };
    // The order here is the order of the groups in the output. Rows of a kind without a line here
    // would count in the total but not be listed.
    static constexpr Group kGroups[] = {
        {ttUninstaller, "Programs registered for uninstall"},
        {ttIE, "Internet Explorer toolbars"},
        {ttChrome, "Google Chrome extensions"},
        {ttEdge, "Microsoft Edge extensions"},
        {ttFirefox, "Mozilla Firefox add-ons"},
    };
    std::string out;
    for (const Group& group : kGroups) {
        // The lines are gathered apart because the heading before them carries their count.
        std::string lines;
        int count = 0;
        for (const CatalogueRow& row : rows) {
            if (row.kind != group.kind) continue;
            ++count;
            lines += "  " + Shown(row.name) + "\n";
            if (!row.description.empty()) lines += "      " + Shown(row.description) + "\n";
            lines += "      id: " + Shown(row.id) + "\n";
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
                       Shown(name);
    // The error comes as UTF-8 and is widened so that ConsoleText can escape it: a line break in
    // an exception's text would otherwise split the line.
    if (error) line += ": " + Shown(XString::FromUtf8(*error));
    return line;
}

std::optional<std::string> FailureReason(std::uint32_t systemError, const std::wstring& reason) {
    // Tested before the code, so a rights failure with a reason of its own gets no advice to run
    // as administrator.
    if (!reason.empty()) return XString::ToUtf8(reason);
    if (IsRightsFailure(systemError)) return "access denied: run as administrator";
    return std::nullopt;
}
