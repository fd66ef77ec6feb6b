#pragma once
// The command line: one table of commands and their options, from which both
// the parser and the help texts come, so that the two cannot disagree.
//
//   veltor-cli [--library PATH] [--json] COMMAND [OPTIONS] [OPERANDS]
//
// Global options may also follow the command. "--name=value" and "--name value"
// both work; an argument that starts with '-' and a digit is an operand (a
// negative user ID); "--" ends the options.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct OptionSpec {
    const char* name;       // "--block"
    const char* valueName;  // "N", or null for a flag
    const char* help;
};

struct CommandSpec {
    const char* name;
    const char* operands;   // "UID", "CONFIG.RK2", or ""
    int operandCount;       // exactly this many
    const char* summary;
    const char* details;    // further lines of help, may be empty
    std::vector<OptionSpec> options;
    const char* example;
};

const std::vector<CommandSpec>& Commands();
const std::vector<OptionSpec>& GlobalOptions();

struct Arguments {
    std::string library = "Rockey2.dll";
    bool json = false;
    bool help = false;
    bool version = false;
    const CommandSpec* command = nullptr;  // null: none given
    std::map<std::string, std::string> values;  // option name -> value ("" for flags)
    std::vector<std::string> operands;

    bool Has(const std::string& option) const { return values.count(option) != 0; }
    std::optional<std::string> Value(const std::string& option) const;
};

// Parses args (without the program name). False with a message for people when
// they do not fit the table. --help anywhere wins over missing operands.
bool ParseArguments(const std::vector<std::string>& args, Arguments& parsed, std::string& error);

// The tool's help: commands, global options, exit codes.
std::string ToolHelp();
// One command's help with its options and an example.
std::string CommandHelp(const CommandSpec& command);
