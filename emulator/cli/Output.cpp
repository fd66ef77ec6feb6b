#include "emulator/cli/Output.h"

#include <ostream>

#include "emulator/cli/Cli.h"
#include "emulator/core/ErrorCodes.h"
#include "emulator/core/Platform.h"

namespace rk2emu {

Json TextValue(const std::string& nativeText) { return platform::NativeToUtf8(nativeText); }

Json BytesValue(std::string_view bytes) {
    std::string utf8;
    utf8.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            utf8.push_back(static_cast<char>(c));
        } else {
            utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return utf8;
}

void Output::PrintJson(const Json& value) {
    // ASCII only, so the line reads the same on every console code page; a
    // byte that is no UTF-8 cannot break it.
    out << value.dump(-1, ' ', true, Json::error_handler_t::replace) << "\n";
}

void Output::PrintText(std::string_view text) { out << text; }

int Output::Done(const Json& value, std::string_view text) {
    if (json) PrintJson(value);
    else PrintText(text);
    return kExitOk;
}

int Output::Usage(const std::string& message) { return Failure(kExitUsage, message); }

int Output::StateFailure(const StateStore::Outcome& outcome) {
    return Failure(kExitState, outcome.detail + " [" + CodeName(outcome.code) + "]");
}

int Output::Failure(int exitCode, const std::string& message) {
    err << "rk2emu: " << message << "\n";
    return exitCode;
}

}  // namespace rk2emu
