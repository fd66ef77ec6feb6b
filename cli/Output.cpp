/*
 * Turns a command's outcome into one JSON line on standard output, or into plain text without
 * --json. The reporting methods hand back the exit code they were given, so a command can return
 * their result directly. In JSON, "ok" and the command's name come first, then the facts merged in
 * after them.
 */
#include "cli/Output.h"

#include <cstdio>
#include <optional>

#include "cli/Values.h"
#include "cli/series/SeriesStart.h"

JsonObject Output::Header(bool ok) const {
    JsonObject object;
    if (!command.empty()) object.Add("command", command);
    object.Add("ok", ok);
    return object;
}

int Output::Result(const JsonObject& facts, std::string_view text, int exitCode) {
    if (json) console.Out(Header(exitCode == kExitOk).Merge(facts).Text() + "\n");
    else console.Out(text);
    return exitCode;
}

// Differs from Result only without --json: the line goes to standard error, leaving standard
// output empty.
int Output::ResultNote(const JsonObject& facts, std::string_view line, int exitCode) {
    if (json) console.Out(Header(exitCode == kExitOk).Merge(facts).Text() + "\n");
    else console.Err(line);
    return exitCode;
}

int Output::Fail(int exitCode, std::string_view message, const JsonObject& extra) {
    if (json) {
        console.Out(Header(false).Add("exitCode", exitCode).Add("error", ForJson(message)).Merge(extra).Text() + "\n");
    } else {
        console.Err("veltor-cli: " + ForLine(message));
    }
    return exitCode;
}

// JSON keeps the English words whatever the operator's language. Otherwise the console is switched
// first, so that it can show the text that follows.
int Output::Refuse(int exitCode, const Words& words, Lang lang) {
    if (json) return Fail(exitCode, words.Text(Lang::En));
    console.UseLanguage(lang);
    console.Err("veltor-cli: " + ForLine(words.Text(lang)));
    return exitCode;
}

// A negative block means the step concerns no block; 0 is a real one and is named.
int Output::FailCall(std::string_view step, int block, int32_t code, int exitCode) {
    std::string message(step);
    if (block >= 0) message += " of block " + std::to_string(block);
    message += " failed with code " + CodeHex(code);
    JsonObject extra;
    extra.Add("step", ForJson(step));
    if (block >= 0) extra.Add("block", block);
    extra.Add("code", code).Add("codeHex", CodeHex(code));
    return Fail(exitCode, message, extra);
}

// Bytes that cannot be converted give null, so the key is present either way.
void Output::AddCodePageText(JsonObject& object, std::string_view key, std::string_view bytes) {
    if (const std::optional<std::string> utf8 = platform.AnsiToUtf8(bytes)) object.Add(key, *utf8);
    else object.AddNull(key);
}

std::string Output::ForJson(std::string_view bytes) { return Utf8ForRecord(platform, bytes); }

std::string Output::ForLine(std::string_view bytes) { return OneLine(bytes); }
