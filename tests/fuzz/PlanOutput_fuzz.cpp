// Plans of any names, keys, commands and reasons, built by the registry
// kinds' rules: the dry run's text keeps one line per part of the plan with
// no control character in it, and its JSON parses and gives every string
// back as it was.

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue/RegistryPlans.h"
#include "cli/PlanOutput.h"
#include "system/XString.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Only text that UTF-8 can hold comes back as it was (a lone surrogate cannot).
bool RoundTrips(const std::wstring& text) { return XString::FromUtf8(XString::ToUtf8(text)) == text; }

void CheckText(const RemovalPlan& plan) {
    const std::string text = PlanText({plan});
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        Check(c == '\n' || (c >= 0x20 && c != 0x7f));
        // No C1 control in UTF-8 (U+0080 to U+009F).
        if (c == 0xc2 && i + 1 < text.size()) Check(static_cast<unsigned char>(text[i + 1]) > 0x9f);
    }
    std::size_t lines = 2 + plan.actions.size() + (plan.uninstaller ? 1 : 0);
    if (!plan.refusal.empty() || (plan.actions.empty() && !plan.uninstaller)) ++lines;
    std::size_t breaks = 0;
    for (char c : text) breaks += c == '\n';
    Check(breaks == lines);
}

void CheckJson(const RemovalPlan& plan) {
    const std::string json = PlanJson({plan});
    rapidjson::Document document;
    document.Parse(json.c_str(), json.size());
    Check(!document.HasParseError() && document.IsArray() && document.Size() == 1);
    const rapidjson::Value& object = document[0];
    auto same = [](const rapidjson::Value& value, const std::wstring& text) {
        if (!RoundTrips(text)) return;
        Check(XString::FromUtf8(std::string(value.GetString(), value.GetStringLength())) == text);
    };
    same(object["id"], plan.id);
    same(object["name"], plan.name);
    same(object["refusal"], plan.refusal);
    Check(object["actions"].Size() == plan.actions.size());
    for (rapidjson::SizeType i = 0; i < object["actions"].Size(); ++i) {
        same(object["actions"][i]["path"], plan.actions[i].path);
        same(object["actions"][i]["name"], plan.actions[i].name);
        Check(object["actions"][i]["members"].Size() == plan.actions[i].members.size());
    }
    if (plan.uninstaller) same(object["uninstaller"]["command"], plan.uninstaller->command);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // UTF-16LE units; U+0001 separates the parts.
    std::vector<std::wstring> parts(1);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const wchar_t unit = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
        if (unit == 1) {
            parts.emplace_back();
        } else {
            parts.back() += unit;
        }
    }
    parts.resize(std::max<std::size_t>(parts.size(), 5));
    const unsigned flags = parts[4].empty() ? 0 : parts[4][0];

    RegistryPlans::UninstallerFacts program;
    program.id = parts[0];
    program.name = parts[1];
    program.command = parts[2];
    program.startRefusal = flags & 1 ? parts[3] : std::wstring();
    program.usersProgram = flags & 2;
    program.userRefusal = flags & 4 ? parts[3] : std::wstring();
    program.usersEntry = flags & 8;
    program.view64 = flags & 16;
    program.key = parts[0];
    program.installFolder = parts[2];
    RemovalPlan plans[] = {
        RegistryPlans::UninstallerPlan(program),
        RegistryPlans::IePlan({parts[0], parts[1], (flags & 32) != 0, (flags & 64) != 0, (flags & 128) != 0,
                               flags & 4 ? parts[3] : std::wstring()}),
    };
    // An edit of a browser's file, with members of any name.
    PlanAction edit;
    edit.type = PlanActionType::editFile;
    edit.path = parts[2];
    edit.members = {{false, parts[0], L""}, {true, parts[1], parts[3]}};
    plans[1].actions.push_back(edit);

    for (const RemovalPlan& plan : plans) {
        CheckText(plan);
        CheckJson(plan);
    }
    return 0;
}
