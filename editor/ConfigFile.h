#pragma once
// Configuration files (*.RK2): the exchange between the editor's texts and the
// record, and the value's hexadecimal form. The program reads and writes the files
// through the platform's profile functions.
//
// The file holds one key: section "ROCKEY2", key "Value", whose value is the 2693
// record bytes as 5386 upper-case hexadecimal digits followed by two digits of
// checksum (the sum of all record bytes modulo 256). This is the form the Windows
// profile functions for structures write, so files stay interchangeable.

#include <cstddef>
#include <string>
#include <string_view>

#include "editor/ConfigRecord.h"
#include "editor/EditorState.h"

inline constexpr char kConfigSection[] = "ROCKEY2";
inline constexpr char kConfigKey[] = "Value";
inline constexpr std::size_t kValueDigits = 2 * kConfigRecordSize + 2;  // 5388

// Size of the buffer to read the value text into with the platform's string reader.
// That reader cuts a longer value to the buffer, so the buffer has room for one digit
// more than a good value: an over-long value then still shows as too long.
inline constexpr std::size_t kValueReadBufferSize = kValueDigits + 2;

// Fills every byte of record from the state's seed, user ID and five block texts.
// Each field has room for the longest text the state can hold, so nothing is cut
// here; a text longer than its field would be cut as FillField cuts.
void FillRecordFromState(const EditorState& state, ConfigRecord& record);

// Sets the seed, user ID and five block texts from the record's fields, then the
// data text from the current block. The protection mode and current block stay.
void TakeRecordIntoState(const ConfigRecord& record, EditorState& state);

// The value text for the record: 5388 upper-case hexadecimal digits.
std::string EncodeValue(const ConfigRecord& record);

// True when value is exactly 5388 hexadecimal digits (either case) and the last two
// match the checksum of the bytes before them. Nothing else is allowed: no blanks,
// signs or prefixes anywhere. The callers strip the blanks around a value first,
// as the INI layout has them (the platform's string reader already does).
bool CheckValueForm(std::string_view value);

// Why CheckValueForm refuses value, in plain English for people ("the value has
// 12 characters, not 5388 hexadecimal digits"); empty when it accepts it.
std::string ValueFormProblem(std::string_view value);

// Decodes value into record when CheckValueForm accepts it; otherwise record is left
// as it was. Returns whether the record was replaced.
bool DecodeValue(std::string_view value, ConfigRecord& record);
