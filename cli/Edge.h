#pragma once
// The logic of the tool's Windows edge (standard output, the text file, the
// log), over small callables so that it is tested without Windows: a failure
// of the system is never taken for success or for the end of a file.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Writes some of the bytes; returns false with the reason when the system
// refused, else sets `written` (which may be fewer than asked).
using WriteSome = std::function<bool(std::string_view bytes, size_t& written, std::string& reason)>;
// Reads up to `size` bytes; 0 in `got` is the end of the file; false with the
// reason when the system refused.
using ReadSome = std::function<bool(char* buffer, size_t size, size_t& got, std::string& reason)>;

// Writes every byte, or returns false with the reason (a write that makes no
// progress is a failure).
bool WriteAllBytes(std::string_view bytes, const WriteSome& write, std::string& reason);

// The whole file, up to a little more than `limit` bytes (enough to show a
// longer one as too long); nothing with the reason on a read error.
std::optional<std::string> ReadAllBytes(const ReadSome& read, size_t limit, std::string& reason);

// A file that takes whole records at its end.
struct RecordFile {
    virtual ~RecordFile() = default;
    virtual bool Size(uint64_t& size, std::string& reason) = 0;
    // Writes at the end of the file.
    virtual bool WriteAtEnd(std::string_view bytes, std::string& reason) = 0;
    virtual bool Flush(std::string& reason) = 0;
    virtual bool Truncate(uint64_t size, std::string& reason) = 0;
};

// Appends one record as a line of its own and has it on disk before it
// returns. A record is written whole or not at all: when any step fails, the
// file goes back to its size before the record, and the reason is given.
// `needsLineBreak`: the file's last line lacks its end (a hand edit).
bool AppendRecord(RecordFile& file, std::string_view line, bool& needsLineBreak, std::string& reason);
