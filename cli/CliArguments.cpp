/*
 * Turns the program's arguments into one CliParse, or into a one-line usage error, without
 * carrying out any of the command. The first argument picks the branch; restore, whose options
 * depend on one another, has a parser of its own that first collects and then checks the
 * combination. Each branch sets ok only as its last step, and errors leave through Error, so a
 * caller that tests ok first does not act on a half-read command. The help text is kept here too
 * and has to change together with the parser.
 */
#include "cli/CliArguments.h"

#include "catalogue/QuarantineManifest.h"
#include "system/XString.h"

namespace {
// Starts from a fresh CliParse instead of the one being filled: ok stays false and the options
// read so far are dropped.
CliParse Error(const std::string& text) {
    CliParse parse;
    parse.error = text + " (see quillmere-cli --help)";
    return parse;
}

// Days as a plain decimal number, at most ten thousand years' worth.
bool Days(const std::wstring& text, unsigned& days) {
    // Seven digits are as many as the upper limit has, and they keep the sum below at 9999999 or
    // less, so it cannot overflow. Leading zeros count towards the length: "0000030" is 30, while
    // "00000030" is refused.
    if (text.empty() || text.size() > 7) return false;
    days = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        // For "30" days goes from 0 to 3 and then to 30. A bad character further on leaves a
        // partial value behind, so days means something only when true is returned.
        days = days * 10 + static_cast<unsigned>(c - L'0');
    }
    // The limit also keeps RunIdDaysAgo in cli/main_win.cpp within 64 bits: 864000000000 times
    // 3650000 is about 3.2e18.
    return days <= 3650000;
}

// Works in two passes: the loop sorts the arguments into flags and plain words in whatever order
// they come, then the checks below decide which mode they add up to. It expects the verb itself at
// index 0 and skips it.
CliParse ParseRestore(const std::vector<std::wstring>& arguments) {
    CliParse parse;
    CliCommand& command = parse.command;
    command.kind = CliCommand::Kind::Restore;
    bool list = false, last = false, purge = false, older = false, options = true;
    std::vector<std::wstring> rest;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::wstring& argument = arguments[i];
        // Points at the bool that the argument switches on, or is null when it is no simple flag,
        // so one branch below can serve all four. After "--" the pointer is ignored and the
        // argument counts as a plain word.
        bool* flag = argument == L"--list" ? &list : argument == L"--last" ? &last : argument == L"--purge" ? &purge
                     : argument == L"--force"                                     ? &command.force
                                                                                  : nullptr;
        if (options && argument == L"--") {
            options = false;
        } else if (options && flag) {
            if (*flag) return Error("restore takes \"" + XString::ToUtf8(argument) + "\" once");
            *flag = true;
        } else if (options && argument == L"--older-than") {
            // The order of the tests matters: the next argument is read only once it is known to
            // exist. Days writes straight into the command, and a second --older-than is refused
            // before it could replace the first number.
            if (older || i + 1 >= arguments.size() || !Days(arguments[i + 1], command.days)) {
                return Error("restore --older-than takes a number of days");
            }
            older = true;
            // Steps over the number, which would otherwise be taken for a run id in the next
            // round.
            ++i;
        } else if (options && !argument.empty() && argument.front() == L'-') {
            return Error("restore has no option \"" + XString::ToUtf8(argument) + "\"");
        } else {
            rest.push_back(argument);
        }
    }
    // The bools add up as 0 or 1, so a sum of 2 or 3 means that modes were mixed.
    if (list + last + purge > 1) return Error("restore takes one of --list, --last and --purge");
    if (older && !purge) return Error("restore takes --older-than only with --purge");
    if (list) {
        if (command.force || !rest.empty()) return Error("restore --list takes nothing more");
        command.restore = CliCommand::Restore::list;
    } else if (last) {
        if (!rest.empty()) return Error("restore --last takes no run id");
        command.restore = CliCommand::Restore::last;
    } else if (purge) {
        if (command.force) return Error("restore --purge takes no --force");
        // The comparison is true when both are given or neither is. "--purge RUN-ID" compares
        // false with true and passes, as does "--purge --older-than 30" with true and false; both
        // together compare true with true and fail. The size test then refuses a second run id.
        if (older == !rest.empty() || rest.size() > 1) return Error("restore --purge takes one run id or --older-than DAYS");
        command.restore = older ? CliCommand::Restore::purgeOlder : CliCommand::Restore::purge;
    } else {
        // Also reached by "restore --force" alone, since --force picks no mode.
        if (rest.empty()) return Error("restore needs a run id, --last, --list or --purge");
        command.restore = CliCommand::Restore::run;
    }
    // Of the modes, only a plain restore and --purge with a run id still have words here. The
    // first is the run id; the others, which only a plain restore can have, are entry ids, and
    // with none of them ids stays empty, which stands for the whole run.
    if (!rest.empty()) {
        command.runId = XString::ToUtf8(rest.front());
        if (!Quarantine::IsRunId(command.runId)) {
            return Error("\"" + command.runId + "\" is no run id (see quillmere-cli restore --list)");
        }
        command.ids.assign(rest.begin() + 1, rest.end());
    }
    parse.ok = true;
    return parse;
}

}  // namespace

CliParse ParseCliArguments(const std::vector<std::wstring>& arguments) {
    if (arguments.empty()) return Error("no command given");
    // Needs the test above: front() on an empty vector is undefined.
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
            // A repeated --json fails the second half of the test and ends in the error, as an
            // unknown argument does.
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
            // Only the first "--" is a separator. After it everything is an ID, so "remove --
            // --json" names an entry called "--json", and so does a second "--".
            if (options && argument == L"--") {
                options = false;
            } else if (options && (argument == L"--dry-run" || argument == L"--json")) {
                // Bound to the field the argument stands for, so that both options share the check
                // for a repeat.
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
        // Catches "remove --dry-run" and "remove --" as well, which have arguments but no ID.
        if (parse.command.ids.empty()) return Error("remove needs at least one ID");
        parse.ok = true;
        return parse;
    }
    if (verb == L"restore") return ParseRestore(arguments);
    return Error("unknown command \"" + XString::ToUtf8(verb) + "\"");
}

// The text repeats facts kept elsewhere: the member names come from CatalogueJson, and the exit
// codes from cli/main_win.cpp, where 2 is returned for a failed parse and 3 when BrowsersClosed
// says no. A change there needs one here.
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
           "  quillmere-cli restore --list list the quarantine's runs: run id, time, entries,\n"
           "                               size, restored or not\n"
           "  quillmere-cli restore [--force] --last\n"
           "  quillmere-cli restore [--force] RUN-ID [ID...]\n"
           "                               put back what a removal run saved (of all its entries,\n"
           "                               or of those IDs), checked by its hash; nothing that\n"
           "                               changed since is written over without --force; a\n"
           "                               browser's settings file gets the removed members back\n"
           "                               as it is now (what the browser wrote since stays), and\n"
           "                               with --force the whole file as it was, the file as it\n"
           "                               is now kept first in a new run of the quarantine\n"
           "  quillmere-cli restore --purge RUN-ID | --purge --older-than DAYS\n"
           "                               delete a run, or the runs older than DAYS, from the quarantine\n"
           "  quillmere-cli --help         this text\n"
           "\n"
           "Kinds: uninstaller (programs registered for uninstall), ie (Internet Explorer\n"
           "toolbars), chrome (Google Chrome extensions), edge (Microsoft Edge extensions),\n"
           "firefox (Mozilla Firefox add-ons).\n"
           "Before removing or restoring add-ons of a browser, close that browser, its\n"
           "processes that run in the background too (a dry run needs no browser closed).\n"
           "Every removal saves what it deletes first, in the quarantine: the user's places\n"
           "under the user's local application data, the machine's under the common\n"
           "application data folder, both in \"Quillmere\\Quarantine\". A restore does not\n"
           "bring back security descriptors, time stamps or alternate data streams, nor\n"
           "links (they are recorded by their target); what an uninstaller removed itself is\n"
           "not saved, so such a program must be installed again to work.\n"
           "\n"
           "Exit codes: 0 done; 1 an ID matched nothing, or a removal or restore failed;\n"
           "2 usage error;\n"
           "3 a browser whose add-ons were to be removed or restored runs, with a window or\n"
           "in the background (nothing was removed or restored).\n";
}
