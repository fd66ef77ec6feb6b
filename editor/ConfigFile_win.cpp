#include "editor/ConfigFile_win.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "editor/ConfigFile.h"

bool ReadConfigRecordFile(const char* path, ConfigRecord& record, std::string* reason) {
    // The platform's struct reader alone cannot be trusted with this: it decodes
    // some characters that are not hexadecimal digits as if they were, and it
    // writes into its buffer even when it fails. So the value's text is checked
    // here first, and the record is read into a buffer of its own that the
    // caller's record takes only on success.
    std::vector<char> value(kValueReadBufferSize, '\0');
    const DWORD length = ::GetPrivateProfileStringA(kConfigSection, kConfigKey, "", value.data(),
                                                    static_cast<DWORD>(value.size()), path);
    if (std::string problem = ValueFormProblem(std::string_view(value.data(), length)); !problem.empty()) {
        if (reason) *reason = std::move(problem);
        return false;
    }
    ConfigRecord read;
    if (!::GetPrivateProfileStructA(kConfigSection, kConfigKey, &read, sizeof read, path)) {
        if (reason) *reason = "the platform's reader refused the value";
        return false;
    }
    record = read;
    return true;
}

bool WriteConfigRecordFile(const char* path, const ConfigRecord& record) {
    // The platform takes the buffer as writable though it only reads it.
    ConfigRecord copy = record;
    return ::WritePrivateProfileStructA(kConfigSection, kConfigKey, &copy, sizeof copy, path) != FALSE;
}
