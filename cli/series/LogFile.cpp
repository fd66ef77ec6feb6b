/*
 * Moves bytes to and from the system in as many steps as it takes, and keeps a log file ending in
 * whole records. Open comes first and finds where the records end; Reserve may then make room,
 * which Append uses up or Release gives back. They share recordsEnd, set only while such room is
 * held, and needsLineBreak, true while the last line lacks its end.
 */
#include "cli/series/LogFile.h"

#include <algorithm>

bool WriteAllBytes(std::string_view bytes, const WriteSome& write, std::string& reason) {
    while (!bytes.empty()) {
        size_t written = 0;
        if (!write(bytes, written, reason)) return false;
        // No progress would loop forever, and a count above what was asked would move the view
        // past its end.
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
    // Stops once past the limit: with full reads and a limit of 10000, the third read ends it at
    // 12288 bytes, and that length tells the caller the file is too long.
    while (bytes.size() <= limit) {
        size_t got = 0;
        if (!read(buffer, sizeof buffer, got, reason)) return std::nullopt;
        if (got == 0) break;
        bytes.append(buffer, got);
    }
    return bytes;
}

bool RecordLog::Open(std::string& reason) {
    uint64_t size = 0;
    if (!file.Size(size, reason)) return false;
    // From the end back to the last byte that is not zero.
    uint64_t end = size;
    // Stands for an empty or all-zero file, whose first record needs no line break before it.
    char last = '\n';
    char buffer[4096];
    while (end > 0) {
        const size_t part = static_cast<size_t>(std::min<uint64_t>(end, sizeof buffer));
        size_t got = 0;
        if (!file.ReadAt(end - part, buffer, part, got, reason)) return false;
        if (got != part) {
            reason = "the file ended before its size";
            return false;
        }
        // With 4500 bytes of records in a file of 5000, the first part starts at 904, i stops at
        // 3596 and end becomes 4500.
        size_t i = part;
        while (i > 0 && buffer[i - 1] == '\0') --i;
        if (i > 0) {
            end -= part - i;
            last = buffer[i - 1];
            break;
        }
        end -= part;
    }
    if (end < size) {
        std::string why;
        if (!file.Truncate(end, why) || !file.Flush(why)) {
            reason = "the room left for a record at its end cannot be cut off (" + why + ")";
            return false;
        }
    }
    needsLineBreak = last != '\n';
    recordsEnd.reset();
    return true;
}

bool RecordLog::Reserve(size_t bytes, std::string& reason) {
    uint64_t size = 0;
    if (!file.Size(size, reason)) return false;
    const uint64_t end = recordsEnd.value_or(size);
    const uint64_t room = size > end ? size - end : 0;
    // One byte for the line end, one more if the last line lacks its own: a line of 100 then needs
    // 102, so with 40 bytes of room already there 62 zeros are added.
    const uint64_t needed = uint64_t{bytes} + 1 + (needsLineBreak ? 1 : 0);
    if (room >= needed) return true;
    const std::string zeros(static_cast<size_t>(needed - room), '\0');
    if (file.WriteAt(size, zeros, reason) && file.Flush(reason)) {
        recordsEnd = end;
        return true;
    }
    // Back to the size before this call, so room from an earlier call stays and recordsEnd still
    // marks its start.
    TakeBack(size, "the room", reason);
    return false;
}

bool RecordLog::Release(std::string& reason) {
    if (!recordsEnd) return true;
    if (!file.Truncate(*recordsEnd, reason) || !file.Flush(reason)) return false;
    recordsEnd.reset();
    return true;
}

bool RecordLog::Append(std::string_view line, std::string& reason) {
    uint64_t at = 0;
    if (recordsEnd) {
        at = *recordsEnd;
    } else if (!file.Size(at, reason)) {
        return false;
    }
    // The missing line end goes out in the same write as the record, so taking the record back
    // removes both and needsLineBreak stays true.
    std::string text = needsLineBreak ? "\n" : "";
    text += line;
    text += '\n';
    // Into the room made for it, then the room that is left is cut off.
    if (file.WriteAt(at, text, reason) && (!recordsEnd || file.Truncate(at + text.size(), reason)) &&
        file.Flush(reason)) {
        needsLineBreak = false;
        recordsEnd.reset();
        return true;
    }
    // The room goes with the record: the file ends where the records did.
    recordsEnd.reset();
    TakeBack(at, "the partial record", reason);
    return false;
}

void RecordLog::TakeBack(uint64_t size, const char* what, std::string& reason) {
    // Kept apart, so that the first failure's reason is added to and not overwritten.
    std::string undo;
    if (!file.Truncate(size, undo) || !file.Flush(undo))
        reason += std::string("; ") + what + " could not be taken back (" + undo + ")";
}
