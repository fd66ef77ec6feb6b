#pragma once
// Configuration files (*.RK2) on Windows: the record read from and written to a
// file through the platform's profile functions, the form every program of ours
// and the vendor's own tools read.

#include <string>

#include "editor/ConfigRecord.h"

// The record stored in the file at `path`. False, with `record` unchanged, when
// the file holds none that is whole: no file, no section "ROCKEY2" with a key
// "Value", or a value that is not exactly the record's hexadecimal digits with a
// matching checksum. `reason`, when given, then tells which, in plain English.
bool ReadConfigRecordFile(const char* path, ConfigRecord& record, std::string* reason = nullptr);

// Stores the record as the file's "Value" key of section "ROCKEY2"; other
// sections and keys of an existing file are kept. False when the file could
// not be written.
bool WriteConfigRecordFile(const char* path, const ConfigRecord& record);
