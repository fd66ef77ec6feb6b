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
#include "dongle/DongleBlocks.h"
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
    // The language a refusal to load the library is said in (the operator's at a series).
    Lang lang = Lang::En;
};

// What a command does once its options are parsed: `check` what it can tell
// without the library (a bad file or option is told whatever the library; 0
// to go on, else the exit code), then `run`, with the vendor library loaded
// first when the command's row uses one (null otherwise).
struct CommandRun {
    std::function<int(Session&)> check;
    std::function<int(Session&, DongleCalls*)> run;
};

struct CommandSpec {
    const char* name;
    const char* summary;
    const char* details;  // further lines of help, may be empty
    const char* example;
    bool usesLibrary;  // the runner loads the vendor library before `run`
    CommandRun (*define)(CLI::App&);
};

// Typed options and operands, each bound to a variable of the command's own
// and checked by CLI11 before the command runs. Numbers are plain decimal
// digits (CLI11 alone would read "010" as eight and "0x10" as sixteen); a
// refused text ends the parse with the option's name and the reason.
enum class NumberRule {
    UserId,  // a whole number in the 32-bit range, negative ones too
    Block,   // 0 to 4
    Count,   // 1 to a million
};
void AddOption(CLI::App& command, const char* name, const char* valueName, const char* help,
               std::optional<int32_t>& target, NumberRule rule, bool required = false);
// Seconds above 0, digits with an optional fraction ("30", "2.5").
void AddSeconds(CLI::App& command, const char* name, const char* help, std::optional<double>& target);
// A file's name: never empty.
void AddFile(CLI::App& command, const char* name, const char* valueName, const char* help,
             std::optional<std::string>& target);
// Any text, the empty one too.
void AddText(CLI::App& command, const char* name, const char* valueName, const char* help,
             std::optional<std::string>& target);
void AddChoice(CLI::App& command, const char* name, const char* help, ProtectMode& target);
void AddChoice(CLI::App& command, const char* name, const char* help, std::optional<Lang>& target);
void AddFlag(CLI::App& command, const char* name, bool& target, const char* help);
// A required operand naming a file, and one that takes one or more of them.
void AddOperand(CLI::App& command, const char* name, const char* help, std::string& target);
void AddOperands(CLI::App& command, const char* name, const char* help, std::vector<std::string>& target);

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
