#pragma once
// Files the build made that the Windows and end-to-end tests use, as Windows
// paths. The test program's build names them (VELTOR_EMULATOR_DLL, ...).

#include <string>

#include "emulator/tests/win/DosPath.h"

// The emulator library built with the program.
inline std::string EmulatorDllPath() { return DosPath(VELTOR_EMULATOR_DLL); }
// The emulator's command-line tool.
inline std::string EmulatorToolPath() { return DosPath(VELTOR_EMULATOR_TOOL); }
// A library with only RY2_Find, RY2_Open, RY2_Close and RY2_GenUID.
inline std::string PartialDllPath() { return DosPath(VELTOR_PARTIAL_DLL); }

// The command line that runs the emulator's tool with `args` on the state in
// `stateFile`.
inline std::string EmulatorToolCommand(const std::string& stateFile, const std::string& args) {
    std::string command = "\"";
    command.append(EmulatorToolPath()).append("\" --state \"").append(stateFile).append("\" ").append(args);
    return command;
}
