// The UTF-8 pre-pass: a UTF-8 input, with or without its byte-order mark, becomes
// code page 932 text that the re-wrapping engine can read.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace tolvern {

// The plain conversion of one text through UTF-16 with the code-page calls, taking
// the text by its length: a zero byte passes through as 0x00. Texts of 2^30 bytes or
// more throw std::length_error (the calls count in int).
std::string Utf8ToAnsi(std::string_view text);

// True when `start` (the first bytes of a text) is exactly the UTF-8 byte-order mark.
bool IsByteOrderMark(const unsigned char* start, std::size_t length);

enum class PrePassResult { Ok, InputOpenFailed, TempOpenFailed, ReadError, WriteError };

// The input is read and converted in blocks of this size; the output of a text does
// not depend on where its blocks end.
constexpr std::size_t kPrePassBlockSize = 64 * 1024;

// Skips a byte-order mark at the start of `in` and writes the rest converted to `out`,
// then flushes `out`. The mark is looked for in a probe of the first three bytes that
// ends early after a line feed; the probe is read once, never sought back, so `in`
// may be a pipe. Returns Ok, ReadError or WriteError, stopping at the first failure.
PrePassResult ConvertUtf8Stream(std::FILE* in, std::FILE* out);

// Converts the dropped file into a new file at `tempPath`, created exclusively (never
// through an existing file or link) and readable by its owner only. InputOpenFailed and TempOpenFailed leave errno as
// the failed open set it and create nothing; after any other result the file at
// `tempPath` exists and the caller deletes it.
PrePassResult ConvertUtf8FileToAnsi(const std::string& droppedPath, const std::string& tempPath);

}  // namespace tolvern
