#pragma once
// The command line, parsed by CLI11 from one table of commands: the parser,
// the help and the typed options all come from it, so that they cannot
// disagree.
//
//   veltor-cli [--library PATH] [--json] COMMAND [OPTIONS] [OPERANDS]
//
// Global options may also follow the command; "--name=value" and "--name
// value" both work; an argument of '-' and a digit is a value (a negative user
// ID); "--" ends the options.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/Host.h"
#include "cli/Output.h"
#include "dongle/DongleCalls.h"

namespace CLI {
class App;
}


// What a command is given when it runs.
struct Session {
    Host& host;
    Output& out;
    std::string library;  // --library

    // The vendor library, or null after saying why (`exitCode` set), in the
    // operator's language at a series.
    DongleCalls* LoadDongles(int& exitCode, Lang lang = Lang::En);
};

using CommandRun = std::function<int(Session&)>;

// One command. `define` adds the command's options and operands to its CLI11
// command, each bound to a typed variable of its own, and returns what runs
// the command once they are parsed. Adding a command is one entry in the table
// and one define function.
struct CommandSpec {
    const char* name;
    const char* summary;
    const char* details;  // further lines of help, may be empty
    const char* example;
    CommandRun (*define)(CLI::App&);
};

// Reads an option's text into the typed variable it captured; returns the
// reason when it refuses the text, else empty.
using ReadValue = std::function<std::string(const std::string&)>;

// Adds an option ("--uid") or, for a name without dashes ("UID"), an operand
// whose text `read` takes. A refused text ends the parse with the reason.
void AddValue(CLI::App& command, const std::string& name, const std::string& valueName, const std::string& help,
              ReadValue read, bool required = false);
// Adds an operand that takes one or more texts, each read by `read`.
void AddValues(CLI::App& command, const std::string& name, const std::string& valueName, const std::string& help,
               ReadValue read, bool required = false);
void AddFlag(CLI::App& command, const std::string& name, bool& target, const std::string& help);

struct CommandLine {
    bool json = false;        // --json, also found when the rest does not parse
    std::string library = kLibraryFileName;
    bool version = false;
    std::string help;         // set: print it, exit 0
    std::string error;        // set: the arguments do not fit
    const CommandSpec* command = nullptr;
    CommandRun run;
};

// Parses args (without the program name) against the table.
CommandLine ParseCommandLine(const std::vector<CommandSpec>& commands, const std::vector<std::string>& args);

// The exit codes as the help shows them.
std::string ExitCodeHelp();
