#pragma once
// The files a series reads and appends to, as the system reaches them, over
// small callables and interfaces so that the logic is tested without Windows:
// a failure of the system is never taken for success or for the end of a
// file, and a log record is on disk whole or not at all.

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
    // Reads up to `size` bytes from `offset`; fewer only at the end of the file.
    virtual bool ReadAt(uint64_t offset, char* buffer, size_t size, size_t& got, std::string& reason) = 0;
    // Writes at `offset` (at most the file's size); bytes past the end grow the file.
    virtual bool WriteAt(uint64_t offset, std::string_view bytes, std::string& reason) = 0;
    virtual bool Flush(std::string& reason) = 0;
    virtual bool Truncate(uint64_t size, std::string& reason) = 0;
};

// The log's records in a RecordFile, one line each. A record is written whole
// or not at all and is on disk before Append returns: when any step fails, the
// file goes back to where the records ended, and the reason is given.
//
// Room for the next record can be made before a dongle is touched: Reserve
// writes zero bytes at the end (real ones, so that a sparse-capable file
// system allocates them too) and flushes them; the next Append writes its
// record over them and cuts the file at the record's end, so that a full disk
// cannot refuse it. A JSON Lines log never holds a zero byte: zero bytes at
// the end are room that a tool made and did not use (it was killed), and Open
// cuts them off.
class RecordLog {
public:
    explicit RecordLog(RecordFile& file) : file(file) {}

    // Takes the file as it was left: zero bytes at its end are cut off, and a
    // last line without its end (a hand edit) gets one before the next record.
    bool Open(std::string& reason);
    // Makes room for a line of up to `bytes` bytes with its line end (and the
    // line end the last line lacks). Room left from an earlier call counts.
    // False with the file as it was when there is no room.
    bool Reserve(size_t bytes, std::string& reason);
    // Appends one record as a line of its own, into the room made for it if
    // there is any, and has it on disk before it returns.
    bool Append(std::string_view line, std::string& reason);
    // Gives room that no record took back to the disk (a series that ends
    // with its room unused); the file ends with its last record again.
    bool Release(std::string& reason);

private:
    // Cuts the file back to `size` after a failed step; the reason of the
    // failure gets the undo's own when that fails too. `what` was written.
    void TakeBack(uint64_t size, const char* what, std::string& reason);

    RecordFile& file;
    bool needsLineBreak = false;
    std::optional<uint64_t> recordsEnd;  // set while zero bytes after the records are room for the next one
};
