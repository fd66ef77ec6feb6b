#pragma once
// Console programs run by the Windows and end-to-end tests (the emulator's
// command-line tool, mostly).

#include <string>

// Runs `commandLine` to its end, in `workingDir` when one is given, with its
// standard output and error captured together into `output` and no standard
// input. Returns the program's exit code, or -1 when it could not be started
// or did not end within `timeoutMs` (it is then ended); `output` then says
// why, and so does the test log.
int RunConsole(const std::string& commandLine, std::string* output = nullptr, const std::string& workingDir = {},
               unsigned timeoutMs = 30000);
