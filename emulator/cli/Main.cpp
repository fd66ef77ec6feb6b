#include <iostream>
#include <string>
#include <vector>

#include "emulator/cli/Cli.h"
#include "emulator/core/Platform.h"
#include "emulator/core/StateStore.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    // The same bytes on both builds: block texts are written raw, lines end in LF.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::vector<std::string> args(argv + 1, argv + argc);
    int code = rk2emu::RunCli(args, std::cin, std::cout, std::cerr, rk2emu::platform::GetEnv(rk2emu::kStateEnvVar));
    std::cout.flush();
    return code;
}
