#include "cli/Station_win.h"

#include <vector>

namespace {

void WriteAll(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written == 0)
            return;
        bytes.remove_prefix(written);
    }
}

// Bright green and bright red on the console's own background.
WORD ForegroundOf(Colour colour, WORD previous) {
    const WORD background = previous & (BACKGROUND_BLUE | BACKGROUND_GREEN | BACKGROUND_RED | BACKGROUND_INTENSITY);
    switch (colour) {
        case Colour::Good: return background | FOREGROUND_GREEN | FOREGROUND_INTENSITY;
        case Colour::Bad: return background | FOREGROUND_RED | FOREGROUND_INTENSITY;
        case Colour::Plain: break;
    }
    return previous;
}

}  // namespace

WinStationConsole::WinStationConsole(HANDLE output) : output(output) {}

void WinStationConsole::Line(std::span<const Piece> pieces) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    const bool console = ::GetConsoleScreenBufferInfo(output, &info) != FALSE;
    for (const Piece& piece : pieces) {
        if (console && piece.colour != Colour::Plain) {
            // Only the piece is coloured: the console's attributes come back
            // right after it, whatever the line holds next.
            ::SetConsoleTextAttribute(output, ForegroundOf(piece.colour, info.wAttributes));
            WriteAll(output, piece.text);
            ::SetConsoleTextAttribute(output, info.wAttributes);
        } else {
            WriteAll(output, piece.text);
        }
    }
    WriteAll(output, "\n");
}

void WinStationConsole::Title(std::string_view text) { ::SetConsoleTitleA(std::string(text).c_str()); }

void WinStationConsole::Beep() { ::MessageBeep(MB_ICONHAND); }

bool WinStationConsole::IsConsole() {
    DWORD mode = 0;
    return ::GetConsoleMode(output, &mode) != FALSE;
}

bool ColourWanted(StationConsole& console) {
    // Only whether the value is empty matters: a longer one than the buffer
    // gives its needed size, which is not 0 either.
    char value[8];
    const DWORD length = ::GetEnvironmentVariableA("NO_COLOR", value, sizeof value);
    std::optional<std::string_view> noColor;
    if (length > 0) noColor = std::string_view("set");
    return UseColour(console.IsConsole(), noColor);
}
