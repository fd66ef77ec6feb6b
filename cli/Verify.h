#pragma once
// `veltor-cli verify`: one attached dongle audited against a configuration
// file. Opens the dongle by the user ID given, else the file's, else the one
// the series' log logged for the file's product; reads its five blocks and
// compares each with the file's block, zero-padded to a whole block. Writes
// nothing.

#include <cstdint>
#include <optional>
#include <string>

#include "cli/Host.h"
#include "cli/Output.h"
#include "editor/ConfigRecord.h"

// A provisioning log read for the user ID: its name as given and its bytes.
struct AuditLog {
    std::string name;
    std::string text;
};

// 0 when all blocks are equal; 1 when one differs (the first differing byte of
// each is named) or a library call failed; 2 for a file that cannot be audited
// (no user ID from --uid, the file or the log, a user ID that is no number, a
// block text longer than a block); 4 when no attached dongle answers the user
// ID. Said through the command's output (one JSON object with --json).
//
// The user ID: `uid` when given; else the file's; else, with a log, the UIDs
// its "ok" records logged for the file's product (the product CRC-32, or the
// configuration CRC-32 of a record from before that key, as the series reads
// its history), the last one logged first, each tried until one answers: a
// library may give read-only dongles another UID than writable ones.
int RunVerify(DongleCalls& dongle, const ConfigRecord& record, std::optional<int32_t> uid, Output& out,
              const AuditLog* log = nullptr);

// Why a file cannot be audited (exit 2), or empty when it can: checked before
// the library is loaded, so that a bad file is told as such.
std::string VerifyFileProblem(const ConfigRecord& record, std::optional<int32_t> uid, const AuditLog* log = nullptr);
