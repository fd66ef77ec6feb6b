#pragma once
// veltor-cli as a whole: the arguments in, the exit code out. Plain C++ over
// the Host; the Windows main only supplies the real console, clock, files,
// log, library and Ctrl+C.

#include <string>
#include <vector>

#include "cli/Host.h"

// args without the program name.
int RunTool(const std::vector<std::string>& args, Host& host);
