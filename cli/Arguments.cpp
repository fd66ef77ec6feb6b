#include "cli/Arguments.h"

#include <algorithm>

namespace {

const char kExitCodes[] =
    "Exit codes (every command):\n"
    "  0  done\n"
    "  1  a dongle operation failed, or a verification found a difference\n"
    "  2  bad arguments or a bad configuration file\n"
    "  3  the library is missing or lacks an entry point\n"
    "  4  no dongle, more than one where one is needed, or a wait timed out\n";

const OptionSpec* FindOption(const std::vector<OptionSpec>& options, std::string_view name) {
    for (const OptionSpec& option : options)
        if (name == option.name) return &option;
    return nullptr;
}

bool LooksLikeOption(const std::string& arg) {
    if (arg.size() < 2 || arg[0] != '-') return false;
    // "-5" is a negative number, not an option.
    return !(arg[1] >= '0' && arg[1] <= '9');
}

std::string OptionLine(const OptionSpec& option) {
    std::string left = std::string("  ") + option.name;
    if (option.valueName) left += std::string(" ") + option.valueName;
    if (left.size() < 26) left.resize(26, ' ');
    else left += "  ";
    return left + option.help + "\n";
}

}  // namespace

const std::vector<OptionSpec>& GlobalOptions() {
    static const std::vector<OptionSpec> options = {
        {"--library", "PATH", "the vendor library to load (default: Rockey2.dll, by the system's search order)"},
        {"--json", nullptr, "print JSON: one object per command, one per line for provision"},
        {"--help", nullptr, "show help (also after a command)"},
        {"--version", nullptr, "show the version"},
    };
    return options;
}

const std::vector<CommandSpec>& Commands() {
    static const std::vector<CommandSpec> commands = {
        {"find", "", 0, "the number of attached dongles", "", {}, "veltor-cli find"},
        {"check", "UID", 1, "whether an attached dongle has this user ID",
         "Exit code 0 when one has, 4 when none has.\n", {}, "veltor-cli check -2"},
        {"read", "", 0, "the text of one block, or of all five",
         "With --block the block's text goes to standard output as it is (code page 949 bytes);\n"
         "without it one line per block, control characters escaped. --out writes all five\n"
         "block texts and the user ID (empty seed) into a configuration file the window opens.\n",
         {{"--uid", "UID", "the user ID of the dongle (required)"},
          {"--block", "N", "only block N (0 to 4)"},
          {"--out", "FILE.RK2", "write all five blocks into this configuration file instead"}},
         "veltor-cli read --uid 755785572 --block 0 > block0.txt"},
        {"write", "", 0, "write one block, read it back and compare",
         "A text is at most 512 bytes in code page 949 (a Hangul syllable counts two); a\n"
         "longer one is refused, never cut. The rest of the block is filled with zero bytes.\n",
         {{"--uid", "UID", "the user ID of the dongle (required)"},
          {"--block", "N", "the block, 0 to 4 (required)"},
          {"--text", "TEXT", "the text to write"},
          {"--text-file", "PATH", "the text to write, the file's bytes as they are"},
          {"--no-verify", nullptr, "do not read the block back"}},
         "veltor-cli write --uid 755785572 --block 1 --text \"serial 0001\""},
        {"provision", "CONFIG.RK2", 1, "prepare a series of dongles from one configuration file",
         "For each dongle, with exactly one attached: write the file's five blocks and read them\n"
         "back, generate the UID from the file's seed, ask for a re-plug, open the dongle by its\n"
         "new UID and read the blocks back again, then log one record and ask for the next\n"
         "dongle. Ctrl+C ends the series once the dongle in hand is finished or failed.\n"
         "The log (JSON Lines) is appended to and flushed after every dongle.\n",
         {{"--protect", "rw|ro", "the data stays writable (rw, default) or becomes read-only (ro)"},
          {"--count", "N", "stop after N dongles (default: until Ctrl+C)"},
          {"--log", "FILE", "the log file (default: provision.jsonl in the working directory)"},
          {"--timeout", "SECONDS", "give up a wait for the operator after this long (default: never)"}},
         "veltor-cli provision product.RK2 --count 100 --log product.jsonl"},
    };
    return commands;
}

std::optional<std::string> Arguments::Value(const std::string& option) const {
    auto it = values.find(option);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

bool ParseArguments(const std::vector<std::string>& args, Arguments& parsed, std::string& error) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || !LooksLikeOption(arg)) {
            if (!parsed.command) {
                auto& commands = Commands();
                auto it = std::find_if(commands.begin(), commands.end(),
                                       [&](const CommandSpec& c) { return arg == c.name; });
                if (it == commands.end()) {
                    error = "unknown command '" + arg + "' (see veltor-cli --help)";
                    return false;
                }
                parsed.command = &*it;
            } else {
                parsed.operands.push_back(arg);
            }
            continue;
        }

        std::string name = arg;
        std::optional<std::string> inlineValue;
        if (const size_t eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        if (name == "-h") name = "--help";

        const OptionSpec* option = FindOption(GlobalOptions(), name);
        const bool global = option != nullptr;
        if (!option && parsed.command) option = FindOption(parsed.command->options, name);
        if (!option) {
            error = "unknown option '" + name + "'" +
                    (parsed.command ? std::string(" for ") + parsed.command->name : std::string()) +
                    " (see --help)";
            return false;
        }
        std::string value;
        if (option->valueName) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                error = "option " + name + " needs a value " + option->valueName;
                return false;
            }
        } else if (inlineValue) {
            error = "option " + name + " takes no value";
            return false;
        }

        if (global) {
            if (name == "--library") parsed.library = value;
            if (name == "--json") parsed.json = true;
            if (name == "--help") parsed.help = true;
            if (name == "--version") parsed.version = true;
            continue;
        }
        if (parsed.values.count(name)) {
            error = "option " + name + " given twice";
            return false;
        }
        parsed.values[name] = value;
    }
    if (parsed.help || parsed.version) return true;
    if (!parsed.command) {
        error = "no command given (see veltor-cli --help)";
        return false;
    }
    if (static_cast<int>(parsed.operands.size()) != parsed.command->operandCount) {
        error = std::string(parsed.command->name) +
                (parsed.command->operandCount == 0 ? std::string(" takes no operands")
                                                   : std::string(" takes ") + parsed.command->operands) +
                " (see veltor-cli " + parsed.command->name + " --help)";
        return false;
    }
    return true;
}

std::string ToolHelp() {
    std::string text =
        "veltor-cli: prepares Rockey2 dongles through the vendor library, as the Veltor window does.\n"
        "\n"
        "Usage: veltor-cli [--library PATH] [--json] COMMAND [OPTIONS] [OPERANDS]\n"
        "\n"
        "Commands:\n";
    for (const CommandSpec& command : Commands()) {
        std::string left = std::string("  ") + command.name;
        if (*command.operands) left += std::string(" ") + command.operands;
        left.resize(std::max<size_t>(left.size() + 2, 26), ' ');
        text += left + command.summary + "\n";
    }
    text += "\nGlobal options:\n";
    for (const OptionSpec& option : GlobalOptions()) text += OptionLine(option);
    text += "\n";
    text += kExitCodes;
    text += "\n'veltor-cli COMMAND --help' describes one command.\n";
    return text;
}

std::string CommandHelp(const CommandSpec& command) {
    std::string text = std::string("Usage: veltor-cli [--library PATH] [--json] ") + command.name;
    if (!command.options.empty()) text += " [OPTIONS]";
    if (*command.operands) text += std::string(" ") + command.operands;
    std::string summary = command.summary;
    if (!summary.empty() && summary[0] >= 'a' && summary[0] <= 'z') summary[0] = static_cast<char>(summary[0] - 'a' + 'A');
    text += "\n\n" + summary + ".\n";
    if (*command.details) text += std::string("\n") + command.details;
    if (!command.options.empty()) {
        text += "\nOptions:\n";
        for (const OptionSpec& option : command.options) text += OptionLine(option);
    }
    text += std::string("\nExample:\n  ") + command.example + "\n\n";
    text += kExitCodes;
    return text;
}
