// What a pass over a stream asks of the system beyond reading and writing: hints
// about the files and the signals of its threads. One implementation for each
// system (StreamSystemPosix.cpp, StreamSystemWindows.cpp); none changes what a pass
// writes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

namespace tolvern::stream_system {

// Starts writing `length` bytes of the file open on `fd` from `from` to the disk,
// without waiting.
void StartWriteBack(int fd, std::int64_t from, std::int64_t length);

// Tells the system that `in` will be read from its start to its end.
void AdviseSequentialRead(std::FILE* in);

// Runs `start`, which starts the pass's threads, so that they leave the signals
// others send to the program's other threads; those a thread raises by what it does
// itself stay with it.
void StartThreadsWithoutSignals(const std::function<void()>& start);

// Writes the `n` bytes at `data` to `out`: true when all of them went, false with
// errno saying why not.
bool WriteAll(std::FILE* out, const void* data, std::size_t n);

// The cores this process may run on; at least 1.
unsigned UsableCores();

}  // namespace tolvern::stream_system
