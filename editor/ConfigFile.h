#pragma once
// Configuration files (*.RK2): the exchange between the editor's texts and the
// record, the value's hexadecimal form, and a reader and writer of the whole INI
// text for tests and for platforms that have no profile functions.
//
// The file holds one key: section "ROCKEY2", key "Value", whose value is the 2693
// record bytes as 5386 upper-case hexadecimal digits followed by two digits of
// checksum (the sum of all record bytes modulo 256). This is the form the Windows
// profile functions for structures write, so files stay interchangeable.

#include <cstddef>
#include <optional>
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
// A text longer than its field is cut (see FillField). That happens only when an
// edit let through more than its byte limit: the exchange from the controls copies
// an over-long text into the state after showing its message, and an edit that
// counts characters instead of bytes takes up to twice the limit in Hangul.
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

// The bytes of a new file holding only the record:
// "[ROCKEY2]\r\nValue=<5388 digits>\r\n".
std::string WriteNewConfigFile(const ConfigRecord& record);

// The text of an existing file with the record stored: the first "Value" key of the
// first "ROCKEY2" section gets the new value in place; without such a key it is added
// at the end of that section, and without such a section the section is appended.
// Every other line stays as it was. An empty text gives WriteNewConfigFile's bytes.
std::string WriteConfigFile(std::string_view existingText, const ConfigRecord& record);

// The record held by an INI text, or nothing when the text has no section "ROCKEY2"
// with a key "Value" or when that value fails CheckValueForm. Section and key names
// are compared without regard to case and to blanks around them; lines may end in
// CR LF or LF; a UTF-8 byte order mark at the start is skipped; blanks around the
// value are stripped. The first "Value" in the first "ROCKEY2" section that has one
// counts; other sections and keys are ignored.
std::optional<ConfigRecord> ReadConfigFile(std::string_view fileText);
