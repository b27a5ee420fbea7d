#include "cli/CliArguments.h"

#include "system/XString.h"

namespace {
CliParse Error(const std::string& text) {
    CliParse parse;
    parse.error = text + " (see quillmere-cli --help)";
    return parse;
}
}  // namespace

CliParse ParseCliArguments(const std::vector<std::wstring>& arguments) {
    if (arguments.empty()) return Error("no command given");
    const std::wstring& verb = arguments.front();
    CliParse parse;
    if (verb == L"--help" || verb == L"-h" || verb == L"/?" || verb == L"help") {
        if (arguments.size() > 1) return Error("--help takes no arguments");
        parse.ok = true;
        parse.command.kind = CliCommand::Kind::Help;
        return parse;
    }
    if (verb == L"scan") {
        parse.command.kind = CliCommand::Kind::Scan;
        for (size_t i = 1; i < arguments.size(); ++i) {
            if (arguments[i] == L"--json" && !parse.command.json) {
                parse.command.json = true;
            } else {
                return Error("scan takes only --json, not \"" + XString::ToUtf8(arguments[i]) + "\"");
            }
        }
        parse.ok = true;
        return parse;
    }
    if (verb == L"remove") {
        parse.command.kind = CliCommand::Kind::Remove;
        // An option nobody knows is a mistake, never an ID: a removal is not
        // undone. An ID that begins with "-" comes after "--".
        bool options = true;
        for (size_t i = 1; i < arguments.size(); ++i) {
            const std::wstring& argument = arguments[i];
            if (options && argument == L"--") {
                options = false;
            } else if (options && (argument == L"--dry-run" || argument == L"--json")) {
                bool& option = argument == L"--json" ? parse.command.json : parse.command.dryRun;
                if (option) return Error("remove takes \"" + XString::ToUtf8(argument) + "\" once; nothing was removed");
                option = true;
            } else if (options && !argument.empty() && argument.front() == L'-') {
                return Error("remove has no option \"" + XString::ToUtf8(argument) + "\"; nothing was removed");
            } else {
                parse.command.ids.push_back(argument);
            }
        }
        // JSON is what a preview prints; a removal prints its lines.
        if (parse.command.json && !parse.command.dryRun) {
            return Error("remove takes --json only with --dry-run; nothing was removed");
        }
        if (parse.command.ids.empty()) return Error("remove needs at least one ID");
        parse.ok = true;
        return parse;
    }
    return Error("unknown command \"" + XString::ToUtf8(verb) + "\"");
}

std::string CliHelpText() {
    return "Quillmere finds browser toolbars and toolbar-like add-ons and removes them.\n"
           "\n"
           "Usage:\n"
           "  quillmere-cli scan           list what was found, grouped by kind\n"
           "  quillmere-cli scan --json    the same as one UTF-8 JSON array: one object per entry\n"
           "                               with \"kind\", \"name\", \"description\", \"path\", \"id\", \"icon\"\n"
           "  quillmere-cli remove ID...   remove the entries whose \"id\" is one of the IDs\n"
           "                               (an ID that begins with \"-\" after \"--\")\n"
           "  quillmere-cli remove --dry-run [--json] ID...\n"
           "                               print what removing them would do, changing nothing:\n"
           "                               the keys, values, files and folders, the edits and the\n"
           "                               uninstaller; with --json as one UTF-8 JSON array\n"
           "  quillmere-cli --help         this text\n"
           "\n"
           "Kinds: uninstaller (programs registered for uninstall), ie (Internet Explorer\n"
           "toolbars), chrome (Google Chrome extensions), edge (Microsoft Edge extensions),\n"
           "firefox (Mozilla Firefox add-ons).\n"
           "Before removing add-ons of a browser, close that browser, its processes that run\n"
           "in the background too (a dry run needs no browser closed).\n"
           "\n"
           "Exit codes: 0 done; 1 an ID matched nothing or a removal failed; 2 usage error;\n"
           "3 a browser whose add-ons were to be removed runs, with a window or in the\n"
           "background (nothing was removed).\n";
}
