/*
 * Holds the console only when every condition favours it; --json alone prevents it.
 */
#include "cli/Edge.h"

bool HoldConsoleAtEnd(const ConsoleAtEnd& console) {
    return console.onlyProcess && console.inputIsConsole && console.errorIsConsole && !console.json;
}
