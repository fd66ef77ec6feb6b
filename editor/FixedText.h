#pragma once
// A text in a fixed run of bytes, as the configuration record's fields and the
// library's buffers hold one: the text's bytes from the start, zero bytes after
// them. Every text that enters or leaves such a run goes through these two, so
// the record, the window and the command-line tool agree on where a text ends
// and how a text that does not fit is cut.

#include <cstddef>
#include <string>
#include <string_view>

// The cut rule: a text longer than `room` keeps its first `room` bytes. It cuts
// at a byte, not at a character, so a double-byte character can lose its second
// byte. The window's edits never hand over more than their byte limit, and every
// field of the record is as long as the longest text the window keeps; the one
// text that meets the rule is a block text of 513 bytes from a foreign file,
// written into the dongle's 512, and that write keeps the first 512 bytes as
// they are.
std::size_t BytesThatFit(std::string_view text, std::size_t room);

// Puts the text's bytes that fit at the start of the `size` bytes at `bytes` and
// zero bytes after them to the end. Returns the number of text bytes stored.
std::size_t PutText(char* bytes, std::size_t size, std::string_view text);

// The text the bytes hold: up to the first zero byte, or all `size` bytes when
// there is none.
std::string TextBeforeZero(const char* bytes, std::size_t size);
