#pragma once
// `veltor-cli verify`: one attached dongle audited against a configuration
// file. Opens the dongle by the file's user ID (or the one given), reads its
// five blocks and compares each with the file's block, zero-padded to a whole
// block. Writes nothing.

#include <cstdint>
#include <optional>
#include <string>

#include "cli/Host.h"
#include "editor/ConfigRecord.h"

// 0 when all blocks are equal; 1 when one differs (the first differing byte of
// each is named) or a library call failed; 2 for a file that cannot be audited
// (no user ID and none given, a user ID that is no number, a block text longer
// than a block); 4 when no attached dongle answers the user ID. With `json`,
// one JSON object on standard output.
int RunVerify(DongleCalls& dongle, const ConfigRecord& record, std::optional<int32_t> uid, Host& host, bool json);

// Why a file cannot be audited (exit 2), or empty when it can: checked before
// the library is loaded, so that a bad file is told as such.
std::string VerifyFileProblem(const ConfigRecord& record, std::optional<int32_t> uid);
