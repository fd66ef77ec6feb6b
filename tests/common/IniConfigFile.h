#pragma once
// A reader and writer of the whole text of a configuration file (*.RK2), without
// the platform's profile functions: the tests compare what the program saves and
// opens against it, and make their input files with it.

#include <optional>
#include <string>
#include <string_view>

#include "editor/ConfigFile.h"

// The largest text the reader takes and the writer makes. A configuration file of
// our own has 5407 bytes; one that also holds other programs' sections stays far
// below this, so a larger file is not a configuration, and refusing it keeps reading
// cheap whatever file is opened.
inline constexpr std::size_t kMaxConfigFileSize = 1024 * 1024;

// The bytes of a new file holding only the record:
// "[ROCKEY2]\r\nValue=<5388 digits>\r\n".
std::string WriteNewConfigFile(const ConfigRecord& record);

// The text of an existing file with the record stored: the first "Value" key of the
// first "ROCKEY2" section gets the new value in place; without such a key it is added
// at the end of that section, and without such a section the section is appended.
// Every other line stays as it was; a last line that has no line break, or ends in a
// CR alone, is completed to CR LF before a line is added after it. An empty text
// gives WriteNewConfigFile's bytes. Nothing for a text longer than kMaxConfigFileSize
// or when the result would be, since the reader would refuse it.
std::optional<std::string> WriteConfigFile(std::string_view existingText, const ConfigRecord& record);

// The record held by an INI text, or nothing when the text has no section "ROCKEY2"
// with a key "Value" or when that value fails CheckValueForm. Section and key names
// are compared without regard to case and to blanks around them; lines may end in
// CR LF or LF; a UTF-8 byte order mark at the start is skipped; blanks around the
// value are stripped. The first "Value" in the first "ROCKEY2" section that has one
// counts; other sections and keys are ignored. Nothing for a text longer than
// kMaxConfigFileSize. The lines are looked at one by one: no memory is taken for them.
std::optional<ConfigRecord> ReadConfigFile(std::string_view fileText);
