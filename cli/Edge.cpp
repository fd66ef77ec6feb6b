#include "cli/Edge.h"

bool WriteAllBytes(std::string_view bytes, const WriteSome& write, std::string& reason) {
    while (!bytes.empty()) {
        size_t written = 0;
        if (!write(bytes, written, reason)) return false;
        if (written == 0 || written > bytes.size()) {
            reason = "the system wrote nothing";
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

std::optional<std::string> ReadAllBytes(const ReadSome& read, size_t limit, std::string& reason) {
    std::string bytes;
    char buffer[4096];
    while (bytes.size() <= limit) {
        size_t got = 0;
        if (!read(buffer, sizeof buffer, got, reason)) return std::nullopt;
        if (got == 0) break;
        bytes.append(buffer, got);
    }
    return bytes;
}

bool AppendRecord(RecordFile& file, std::string_view line, bool& needsLineBreak, std::string& reason) {
    uint64_t before = 0;
    if (!file.Size(before, reason)) return false;
    std::string text = needsLineBreak ? "\n" : "";
    text += line;
    text += '\n';
    if (file.WriteAtEnd(text, reason) && file.Flush(reason)) {
        needsLineBreak = false;
        return true;
    }
    std::string undo;
    if (!file.Truncate(before, undo) || !file.Flush(undo))
        reason += "; the partial record could not be taken back (" + undo + ")";
    return false;
}
