#pragma once
// The logic of the tool's Windows edge that is not the series' files: what it
// does at its end about the console it ran in. Plain C++, tested without Windows.

// What the tool knows at its end about the console it ran in.
struct ConsoleAtEnd {
    bool onlyProcess = false;     // no other process is attached: the console closes with the tool
    bool inputIsConsole = false;  // standard input is the console, not a file or a pipe
    bool errorIsConsole = false;  // standard error shows on it
    bool json = false;            // --json: the output is for a script
};

// Whether to ask for Enter before the tool ends. Started by a double click or
// a shortcut, the tool has a console of its own that closes when it ends, and
// its last lines (a series' summary) would go with it; a person at that
// console can answer, and nothing was asked for a script.
bool HoldConsoleAtEnd(const ConsoleAtEnd& console);

