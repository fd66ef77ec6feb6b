#pragma once
// The station's console on Windows: standard error with colours, the console
// window's title, the system's error beep; and what the station asks of the
// system (the user interface language, NO_COLOR, the local time).

#include <windows.h>

#include <string>

#include "cli/series/Station.h"

class WinStationConsole final : public StationConsole {
public:
    // Standard error by default; a test hands in a console buffer of its own.
    explicit WinStationConsole(HANDLE output = ::GetStdHandle(STD_ERROR_HANDLE));

    void Line(std::span<const Piece> pieces) override;
    void Title(std::string_view text) override;
    void Beep() override;
    bool IsConsole() override;

private:
    HANDLE output;
};

// The station's options for colour: a console and no NO_COLOR in the environment.
bool ColourWanted(StationConsole& console);
