#include "cli/Arguments.h"

#include <CLI/CLI.hpp>

#include <algorithm>

#include "cli/Values.h"

namespace {

// A CLI11 check or transformer with the tool's own words, and no words in the
// help's value name (the name says it: "UID", "N", "rw|ro").
CLI::Validator Rule(std::function<std::string(std::string&)> check) {
    CLI::Validator validator(std::move(check), "");
    validator.description("");
    return validator;
}

// Plain decimal digits, written back without leading zeros, so that CLI11's
// conversion reads them as decimal. A transformer runs before the checks.
CLI::Validator Decimal(const char* what) {
    return Rule([what](std::string& text) -> std::string {
        const std::optional<int> value = ParseCount(text, 999999999);
        if (!value) return std::string(what) + " '" + text + "' is not a whole number";
        text = std::to_string(*value);
        return {};
    });
}

CLI::Validator Within(int min, int max) { return CLI::Range(min, max).description(""); }

void Checked(CLI::Option* option, NumberRule rule) {
    switch (rule) {
        case NumberRule::UserId:
            // The one rule of user IDs the window follows too (dongle/UserIds.h).
            option->transform(Rule([](std::string& text) -> std::string {
                const std::optional<int32_t> uid = ParseUserIdArgument(text);
                if (!uid) return "the user ID '" + text + "' is not a whole number in the 32-bit range";
                text = std::to_string(*uid);
                return {};
            }));
            return;
        case NumberRule::Block:
            option->transform(Decimal("the block"))->check(Within(0, kBlockCount - 1));
            return;
        case NumberRule::Count:
            option->transform(Decimal("the count"))->check(Within(1, 1000000));
            return;
    }
}

CLI::Validator NotEmpty() {
    return Rule([](std::string& text) -> std::string { return text.empty() ? "needs a file name" : ""; });
}

// One of the words, as typed, into the typed value ("1" is no word, though
// CLI11 would take an enum's number).
template <typename T>
void Choice(CLI::Option* option, std::vector<std::pair<std::string, T>> words) {
    std::vector<std::string> names;
    for (const auto& [name, value] : words) names.push_back(name);
    // A transformer goes before those added earlier: the word is checked first.
    option->transform(CLI::Transformer(words).description(""))->transform(CLI::IsMember(names).description(""));
}

}  // namespace

void AddOption(CLI::App& command, const char* name, const char* valueName, const char* help,
               std::optional<int32_t>& target, NumberRule rule, bool required) {
    CLI::Option* option = command.add_option(name, target, help)->type_name(valueName);
    Checked(option, rule);
    if (required) option->required();
}

void AddSeconds(CLI::App& command, const char* name, const char* help, std::optional<double>& target) {
    command.add_option(name, target, help)->type_name("SECONDS")->check(Rule([](std::string& text) -> std::string {
        // A time-out of nothing would end the series before any dongle could come.
        const std::optional<double> seconds = ParseSeconds(text);
        if (!seconds || *seconds <= 0) return "takes seconds above 0, not '" + text + "'";
        return {};
    }));
}

void AddFile(CLI::App& command, const char* name, const char* valueName, const char* help,
             std::optional<std::string>& target) {
    command.add_option(name, target, help)->type_name(valueName)->check(NotEmpty());
}

void AddText(CLI::App& command, const char* name, const char* valueName, const char* help,
             std::optional<std::string>& target) {
    command.add_option(name, target, help)->type_name(valueName);
}

void AddChoice(CLI::App& command, const char* name, const char* help, ProtectMode& target) {
    Choice<ProtectMode>(command.add_option(name, target, help)->type_name("rw|ro"),
                        {{"rw", ProtectMode::ReadWrite}, {"ro", ProtectMode::ReadOnly}});
}

void AddChoice(CLI::App& command, const char* name, const char* help, std::optional<Lang>& target) {
    Choice<Lang>(command.add_option(name, target, help)->type_name("ko|en"), {{"ko", Lang::Ko}, {"en", Lang::En}});
}

void AddFlag(CLI::App& command, const char* name, bool& target, const char* help) {
    command.add_flag(name, target, help);
}

// An operand's name is its value's name: the help shows it once.
void AddOperand(CLI::App& command, const char* name, const char* help, std::string& target) {
    command.add_option(name, target, help)->type_name("")->required()->check(NotEmpty());
}

void AddOperands(CLI::App& command, const char* name, const char* help, std::vector<std::string>& target) {
    command.add_option(name, target, help)->type_name("")->required()->check(NotEmpty());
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

// The option by this name ("--uid") of the command, or of the tool.
const CLI::Option* OptionNamed(const CLI::App& app, const CLI::App* command, const std::string& name) {
    const CLI::Option* option = nullptr;
    try {
        if (command) option = command->get_option_no_throw(name);
        if (!option) option = app.get_option_no_throw(name);
    } catch (const CLI::Error&) {
        return nullptr;
    }
    return option;
}

// "option --uid needs a value UID" for an option that takes a value and is
// given last or before another option of the tool; empty when every one has its value.
std::string MissingValue(const CLI::App& app, const std::vector<std::pair<CLI::App*, const CommandSpec*>>& defined,
                         const std::vector<std::string>& args) {
    const CLI::App* command = nullptr;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") break;
        if (!LooksLikeOption(arg)) {
            if (!command)
                for (const auto& [sub, entry] : defined)
                    if (arg == entry->name) command = sub;
            continue;
        }
        if (arg.find('=') != std::string::npos) continue;
        const CLI::Option* option = OptionNamed(app, command, arg);
        if (!option || option->get_expected_max() == 0) continue;  // a flag
        // CLI11 would take whatever follows as the value, another option's
        // name too; a text that only looks like an option ("-serial") is one.
        const bool another = i + 1 < args.size() && LooksLikeOption(args[i + 1]) &&
                             OptionNamed(app, command, args[i + 1].substr(0, args[i + 1].find('=')));
        if (i + 1 == args.size() || args[i + 1] == "--" || another)
            return "option " + arg + " needs a value " + option->get_type_name();
        ++i;
    }
    return {};
}

// What a command lacks, said by the command: its operands, or an option it needs.
std::string Unfilled(const CLI::App& sub, const CommandSpec& entry, const std::string& operands) {
    const std::string see = std::string(" (see veltor-cli ") + entry.name + " --help)";
    for (const CLI::Option* option : sub.get_options()) {
        if (!option->get_required() || option->count() > 0) continue;
        if (option->get_positional()) return std::string(entry.name) + " takes " + operands + see;
        return std::string(entry.name) + " needs " + option->get_name() + " " + option->get_type_name() + see;
    }
    return std::string(entry.name) + " lacks a required option" + see;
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
    // A repeated option is refused after the parse (see below), not by CLI11's own message.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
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
    // Said by the tool before CLI11 parses, so that no answer depends on
    // the wording of CLI11's own messages: an option that needs a value and
    // has none.
    if (std::string missing = MissingValue(app, defined, args); !missing.empty()) {
        line.error = std::move(missing);
        return line;
    }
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
    } catch (const CLI::RequiredError&) {
        const size_t i = selected();
        line.error = i < defined.size() ? Unfilled(*defined[i].first, *defined[i].second, operandsOf(i))
                                        : "a required option is missing (see veltor-cli --help)";
        return line;
    } catch (const CLI::ParseError& e) {
        line.error = e.what();
        return line;
    }
    // Every option once: a script that gives one twice has a fault, and
    // neither value is surely the one meant.
    for (const CLI::App* scope : {&app, selected() < defined.size() ? defined[selected()].first : &app})
        for (const CLI::Option* option : scope->get_options())
            if (!option->get_positional() && option->count() > 1) {
                line.error = "option " + option->get_name() + " given twice";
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
