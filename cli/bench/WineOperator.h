#pragma once
// The operator for the program under Wine (scripts/bench-cli.sh):
//   cli_bench wine FOLDER DONGLES -- COMMAND...
// runs COMMAND (veltor-cli.exe --json provision ... under Wine) with its
// standard output to FOLDER/events.txt and its standard error to
// FOLDER/tool-stderr.txt, and plays the operator on FOLDER/rk2emu.state, the
// state file of the Rockey2.dll in FOLDER. The program's library calls are
// seen as the opens and closes of the state file's lock file (each call holds
// it open from its start to its end), through inotify on FOLDER; the
// operator's own calls are fenced off by two files it opens before and after
// each act, so that the order of the events tells them apart.
// With DONGLES 0 the operator never acts, and prints one line for the
// script: polls, the median poll interval in the quick phase and when idle
// (ms), the processor seconds of COMMAND.
namespace bench {
int RunWineOperator(int argc, char** argv);
}
