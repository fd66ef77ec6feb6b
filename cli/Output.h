#pragma once
// What a command prints, and the exit code that goes with it: its result on
// standard output, messages on standard error, or, with --json, one JSON
// object per line on standard output. Every command speaks through one Output,
// so the text-or-JSON choice, the error form and the escaping are made here.

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/Host.h"
#include "cli/series/Json.h"

class Output {
public:
    Output(Console& console, Platform& platform, bool json, std::string command)
        : console(console), platform(platform), json(json), command(std::move(command)) {}

    bool Json() const { return json; }

    // The command's result: with --json the header (command, ok) and the
    // facts, else the text as given. Returns the exit code.
    int Result(const JsonObject& facts, std::string_view text, int exitCode = kExitOk);
    // As Result, but the text is a message for people (standard error).
    int ResultNote(const JsonObject& facts, std::string_view line, int exitCode = kExitOk);
    // Ends the command: "veltor-cli: message" on standard error, or an error
    // object. `extra` adds facts for JSON, such as the failure code.
    int Fail(int exitCode, std::string_view message, const JsonObject& extra = JsonObject());
    // Ends the command with words for people in their language (`lang`);
    // the JSON error object keeps the English text.
    int Refuse(int exitCode, const Words& words, Lang lang);
    // A library call that failed: the step, the block when one, and the code.
    int FailCall(std::string_view step, int block, int32_t code, int exitCode = kExitFailed);

    // Bytes in the ANSI code page as a JSON value under `key`: the text as
    // UTF-8, or null when the bytes are no valid text of the code page.
    void AddCodePageText(JsonObject& object, std::string_view key, std::string_view bytes);
    // A text in the ANSI code page (a file name, an argument) made safe for
    // JSON: as UTF-8, or with every byte above 127 written as \xNN when the
    // bytes are no valid text of the code page.
    std::string ForJson(std::string_view bytes);
    // The same text on one line for people: control bytes escaped.
    static std::string ForLine(std::string_view bytes);

    JsonObject Header(bool ok) const;

private:
    Console& console;
    Platform& platform;
    bool json;
    std::string command;
};
