#pragma once
// The command line of quillmere-cli:
//   quillmere-cli scan [--json]
//   quillmere-cli remove [--] ID...
//   quillmere-cli remove --dry-run [--json] [--] ID...
//   quillmere-cli restore --list
//   quillmere-cli restore [--force] --last
//   quillmere-cli restore [--force] [--] RUN-ID [ID...]
//   quillmere-cli restore --purge RUN-ID | --purge --older-than DAYS
//   quillmere-cli --help

#include <string>
#include <vector>

struct CliCommand {
    enum class Kind { Help, Scan, Remove, Restore };
    // What restore does: list the runs, restore the last one or the named
    // one, remove one run or the runs older than some days.
    enum class Restore { list, last, run, purge, purgeOlder };
    Kind kind = Kind::Help;
    bool json = false;
    bool dryRun = false;  // remove: print the plans, change nothing
    std::vector<std::wstring> ids;  // remove: the entries; restore: the entries of the run, none for all
    Restore restore = Restore::list;
    bool force = false;   // restore: write over what changed since the removal
    std::string runId;    // restore: the run
    unsigned days = 0;    // restore --purge --older-than
};

struct CliParse {
    bool ok = false;
    CliCommand command;
    std::string error;  // one line, for a usage error
};

// The arguments after the program's own name.
CliParse ParseCliArguments(const std::vector<std::wstring>& arguments);

// The text --help prints.
std::string CliHelpText();
