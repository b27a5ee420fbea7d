#pragma once
// The command line of quillmere-cli:
//   quillmere-cli scan [--json]
//   quillmere-cli remove [--] ID...
//   quillmere-cli remove --dry-run [--json] [--] ID...
//   quillmere-cli --help

#include <string>
#include <vector>

struct CliCommand {
    enum class Kind { Help, Scan, Remove };
    Kind kind = Kind::Help;
    bool json = false;
    bool dryRun = false;  // remove: print the plans, change nothing
    std::vector<std::wstring> ids;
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
