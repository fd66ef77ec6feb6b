#pragma once
// veltor-cli as a whole: the arguments in, the exit code out. Plain C++ over
// the Host; the Windows main only supplies the real console, clock, files,
// log, library and Ctrl+C.

#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Host.h"

// The tool's commands, in the order the help lists them.
const std::vector<CommandSpec>& Commands();

// args without the program name. `json`, when given, is set to whether the
// output was JSON (--json, also on a line that does not parse).
int RunTool(const std::vector<std::string>& args, Host& host, bool* json = nullptr);
