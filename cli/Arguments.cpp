#include "cli/Arguments.h"

#include <CLI/CLI.hpp>

#include <algorithm>

DongleCalls* Session::LoadDongles(int& exitCode, Lang lang) {
    LoadedLibrary loaded = host.platform.LoadDongleLibrary(library);
    if (!loaded.calls) exitCode = out.Refuse(kExitLibrary, loaded.why, lang);
    return loaded.calls;
}

void AddValue(CLI::App& command, const std::string& name, const std::string& valueName, const std::string& help,
              ReadValue read, bool required) {
    CLI::Option* option = command.add_option_function<std::string>(
        name,
        [read = std::move(read)](const std::string& text) {
            const std::string refusal = read(text);
            if (!refusal.empty()) throw CLI::ValidationError(refusal);
        },
        help);
    option->type_name(valueName);
    if (required) option->required();
}

void AddValues(CLI::App& command, const std::string& name, const std::string& valueName, const std::string& help,
               ReadValue read, bool required) {
    CLI::Option* option = command.add_option_function<std::vector<std::string>>(
        name,
        [read = std::move(read)](const std::vector<std::string>& texts) {
            for (const std::string& text : texts) {
                const std::string refusal = read(text);
                if (!refusal.empty()) throw CLI::ValidationError(refusal);
            }
        },
        help);
    option->type_name(valueName);
    if (required) option->required();
}

void AddFlag(CLI::App& command, const std::string& name, bool& target, const std::string& help) {
    command.add_flag(name, target, help);
}

std::string ExitCodeHelp() {
    std::string text = "Exit codes (every command):\n";
    for (int code = 0; code < kExitCodeCount; ++code)
        text += "  " + std::to_string(code) + "  " + kExitMeanings[code] + "\n";
    return text;
}

namespace {

bool LooksLikeOption(const std::string& arg) {
    return arg.size() >= 2 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

// The first argument CLI11 could not place, as a message for people.
std::string Unplaced(const CLI::App& app, const CommandSpec* command, const std::string& operands) {
    const std::vector<std::string> left = app.remaining();
    const std::string arg = left.empty() ? std::string() : left.front();
    if (!command) {
        if (LooksLikeOption(arg)) return "unknown option '" + arg + "' (see veltor-cli --help)";
        return "unknown command '" + arg + "' (see veltor-cli --help)";
    }
    const std::string see = std::string(" (see veltor-cli ") + command->name + " --help)";
    if (LooksLikeOption(arg)) {
        const std::string name = arg.substr(0, arg.find('='));
        return "unknown option '" + name + "' for " + command->name + see;
    }
    return std::string(command->name) + (operands.empty() ? " takes no operands" : " takes " + operands) + see;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<CommandSpec>& commands, const std::vector<std::string>& args) {
    CommandLine line;
    // --json is honoured even when the rest does not parse, so that a script
    // reading JSON gets the error as JSON.
    for (const std::string& arg : args) {
        if (arg == "--") break;
        if (arg == "--json") line.json = true;
    }

    CLI::App app("veltor-cli: prepares Rockey2 dongles through the vendor library, as the Veltor window does.",
                 "veltor-cli");
    app.get_formatter()->column_width(26);
    app.get_formatter()->label("Subcommands", "Commands");
    app.get_formatter()->label("SUBCOMMAND", "COMMAND");
    app.require_subcommand(0, 1);
    // Options are "--name" only. Built for Windows, the parser would also take
    // "/name" for one, and refuse an operand such as "/tmp/day.jsonl" (a path
    // under Wine) as an unknown option. The commands inherit this.
    app.allow_windows_style_options(false);
    app.fallthrough();
    app.add_option("--library", line.library,
                   std::string("the vendor library to load (default: ") + kLibraryFileName +
                       ", by the system's search order)")
        ->type_name("PATH");
    app.add_flag("--json", line.json, "print JSON: one object per command, one per line for provision");
    app.add_flag("--version", line.version, "show the version");
    app.footer("\n" + ExitCodeHelp() + "\n'veltor-cli COMMAND --help' describes one command.");

    std::vector<std::pair<CLI::App*, const CommandSpec*>> defined;
    std::vector<CommandRun> runs;
    for (const CommandSpec& entry : commands) {
        CLI::App* sub = app.add_subcommand(entry.name, entry.summary);
        sub->fallthrough();
        std::string footer;
        if (*entry.details) footer += std::string("\n") + entry.details;
        footer += std::string("\nExample:\n  ") + entry.example + "\n\n" + ExitCodeHelp();
        sub->footer(footer);
        runs.push_back(entry.define(*sub));
        defined.emplace_back(sub, &entry);
    }

    std::vector<std::string> reversed(args.rbegin(), args.rend());
    auto selected = [&]() -> size_t {
        for (size_t i = 0; i < defined.size(); ++i)
            if (defined[i].first->parsed()) return i;
        return defined.size();
    };
    auto operandsOf = [&](size_t i) {
        std::string names;
        for (const CLI::Option* option : defined[i].first->get_options())
            if (option->get_positional()) names += (names.empty() ? "" : " ") + option->get_name();
        return names;
    };
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        line.help = app.help();
        return line;
    } catch (const CLI::ExtrasError&) {
        const size_t i = selected();
        line.error = Unplaced(app, i < defined.size() ? defined[i].second : nullptr,
                              i < defined.size() ? operandsOf(i) : std::string());
        return line;
    } catch (const CLI::RequiredError& e) {
        const size_t i = selected();
        const std::string operands = i < defined.size() ? operandsOf(i) : std::string();
        const std::string what = e.what();
        if (i < defined.size() && !operands.empty() && what.rfind(operands, 0) == 0)
            line.error = std::string(defined[i].second->name) + " takes " + operands + " (see veltor-cli " +
                         defined[i].second->name + " --help)";
        else
            line.error = what;
        return line;
    } catch (const CLI::ArgumentMismatch& e) {
        // "--uid: 1 required UID missing" and the like: said as the tool says it.
        const std::string what = e.what();
        const std::string name = what.substr(0, what.find(':'));
        const size_t i = selected();
        const CLI::Option* option = nullptr;
        try {
            option = i < defined.size() ? defined[i].first->get_option_no_throw(name) : nullptr;
            if (!option) option = app.get_option_no_throw(name);
        } catch (const CLI::Error&) {
        }
        if (option && what.find("missing") != std::string::npos)
            line.error = "option " + name + " needs a value " + option->get_type_name();
        else if (option && what.find("At Most") != std::string::npos)
            line.error = "option " + name + " given twice";
        else
            line.error = what;
        return line;
    } catch (const CLI::ParseError& e) {
        line.error = e.what();
        return line;
    }
    if (line.version) return line;
    const size_t i = selected();
    if (i == defined.size()) {
        line.error = "no command given (see veltor-cli --help)";
        return line;
    }
    line.command = defined[i].second;
    line.run = runs[i];
    return line;
}
