/*
 * Turns the command line into a StationArgs and checks values given as text. ParseStationArgs
 * looks each option up in kOptions, then either sets a flag through a member pointer or hands the
 * next argument to the row's reader. The value parsers return an empty optional for wrong text,
 * which the walk reports as an ArgsError. ParseCountField serves the start panel and relies on
 * ParseCountValue, so both ways in accept the same range.
 */
#include "station/StationArgs.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>

const char kStationUsage[] =
    "veltor-station.exe [CONFIG.RK2] [--count N] [--log FILE] [--protect rw|ro] [--yes] "
    "[--lang ko|en] [--timeout S] [--fullscreen] [--quiet]";

namespace {

constexpr int kMaxCount = 1000000;
constexpr double kMaxTimeout = 86400;

// An option that takes a value reads it into `parsed`; false when the value is wrong.
using ReadValue = std::function<bool(const std::string& value, StationArgs& parsed)>;

// Each row sets either read or flag. The walk tests flag first and calls read otherwise, so a row
// with neither would throw std::bad_function_call.
struct OptionRow {
    const char* name;
    ReadValue read;      // null for a flag
    bool StationArgs::*flag;
};

const OptionRow kOptions[] = {
    {"--count",
     [](const std::string& v, StationArgs& p) { return (p.count = ParseCountValue(v)).has_value(); }, nullptr},
    {"--log",
     [](const std::string& v, StationArgs& p) {
         if (v.empty()) return false;
         p.log = v;
         return true;
     },
     nullptr},
    {"--protect",
     [](const std::string& v, StationArgs& p) {
         // Assigned only on success, so a wrong mode leaves protect as it was, whereas a failed
         // count, language or timeout empties its field.
         const std::optional<ProtectMode> mode = ParseProtectMode(v);
         if (mode) p.protect = *mode;
         return mode.has_value();
     },
     nullptr},
    {"--lang", [](const std::string& v, StationArgs& p) { return (p.lang = ParseLang(v)).has_value(); }, nullptr},
    {"--timeout",
     [](const std::string& v, StationArgs& p) {
         return (p.timeoutSeconds = ParseTimeoutValue(v)).has_value();
     },
     nullptr},
    {"--yes", nullptr, &StationArgs::yes},
    {"--fullscreen", nullptr, &StationArgs::fullscreen},
    {"--quiet", nullptr, &StationArgs::quiet},
};

const OptionRow* FindOption(const std::string& name) {
    for (const OptionRow& row : kOptions)
        if (name == row.name) return &row;
    return nullptr;
}

}  // namespace

std::optional<int> ParseCountValue(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    // from_chars skips no spaces and stops at the first character that does not fit: "12x" leaves
    // at short of end, "-5" parses but fails the range test, and a number too large for int sets
    // error.
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end || value < 1 || value > kMaxCount) return std::nullopt;
    return value;
}

std::optional<std::optional<int>> ParseCountField(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    // Blank text is valid and means no count, so the outer optional is set around an empty one.
    if (first == std::string::npos) return std::optional<int>();
    const size_t last = text.find_last_not_of(" \t");
    const std::optional<int> count = ParseCountValue(text.substr(first, last - first + 1));
    if (!count) return std::nullopt;
    return count;
}

std::optional<double> ParseTimeoutValue(const std::string& text) {
    // strtod alone would also take signs, exponents, hex, "inf" and leading spaces; this filter
    // refuses them first.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // "1.2.3" passes the filter, but strtod stops at the second dot, so end falls short. A digit
    // string too long for a double becomes infinity and is refused too.
    if (end != text.c_str() + text.size() || !std::isfinite(value) || value <= 0 || value > kMaxTimeout)
        return std::nullopt;
    return value;
}

std::optional<ArgsError> ParseStationArgs(const std::vector<std::string>& args, StationArgs& parsed) {
    // The language first, so that any refusal below is in it.
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--lang") parsed.lang = ParseLang(args[i + 1]);
    std::optional<ArgsError> error;
    for (size_t i = 0; i < args.size() && !error; ++i) {
        const std::string& arg = args[i];
        // A lone "-" is too short to be an option and is taken as the file name.
        if (arg.size() > 1 && arg[0] == '-') {
            const OptionRow* row = FindOption(arg);
            if (!row) {
                error = ArgsError{Msg::StationUnknownOption, {arg}};
            } else if (row->flag) {
                parsed.*(row->flag) = true;
            } else if (i + 1 >= args.size()) {
                error = ArgsError{Msg::StationNeedsValue, {arg}};
            } else if (const std::string& value = args[++i]; !row->read(value, parsed)) {
                // The condition has already consumed the value, even one that starts with a dash:
                // "--count -5" is reported as a bad value, not as an unknown option.
                error = ArgsError{Msg::StationBadValue, {arg, value}};
            }
        } else if (parsed.config) {
            // Only one file is taken; a second plain argument ends the walk with an error.
            error = ArgsError{Msg::StationUnknownOption, {arg}};
        } else if (arg.empty()) {
            error = ArgsError{Msg::StationNeedsValue, {"CONFIG.RK2"}};
        } else {
            parsed.config = arg;
        }
    }
    return error;
}
