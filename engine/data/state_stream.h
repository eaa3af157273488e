#pragma once

// The engine's state stream. A writer sets the size of the frame's records first, fills the
// ranges it reserved (from several jobs at once), appends its closing records and flushes: the
// flush sends the frame on its channel, and the stream keeps the bytes it last flushed. A
// reader reads a stream handed in by Receive, once; with none received there is nothing to
// read, so reading never replays the frame's own writes over the live state.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/data/stream_cursor.h"

// Engine switches the stream's writer reads: log what it writes, and write full detail only
// for the characters it picks for it (off: every character in full detail).
extern uint8_t StateStreamLogSwitch;
extern uint8_t StateStreamDetailSwitch;

class StateStream {
public:
    StateStream() = default;
    StateStream(const StateStream&) = delete;
    StateStream& operator=(const StateStream&) = delete;

    // The frame's records start over: `size` zeroed bytes for the ranges the writer reserves.
    void SetSize(size_t size);
    size_t Size() const { return frame_.size(); }
    // A writer over the reserved range [offset, offset + size); a failed writer when the range
    // does not lie inside the set size. Ranges are the writer's to keep apart.
    StreamWriter Range(size_t offset, size_t size);
    // Appends a record after everything written so far.
    void WriteRecord(const void* bytes, size_t size);
    // A writer over `size` new bytes after everything written so far; it stays valid until the
    // next append, SetSize or Flush.
    StreamWriter Append(size_t size);
    // Sends the frame (flags and channel as the caller gives them) and keeps its bytes in the
    // stream's own memory, not the current heap's: a frame heap turns over before the next
    // flush. The frame's records are emptied.
    void Flush(uint32_t flags, int32_t channel);

    // What the last flush sent (empty before any), and how many flushes there were.
    const uint8_t* LastFlushed() const { return flushed_.data(); }
    size_t LastFlushedSize() const { return flushed_.size(); }
    uint32_t LastFlags() const { return lastFlags_; }
    int32_t LastChannel() const { return lastChannel_; }
    uint64_t FlushCount() const { return flushCount_; }

    // A stream arriving for the reader (a copy of the bytes).
    void Receive(const uint8_t* bytes, size_t size);
    // True with a reader over the received stream, which is then taken; false with none.
    bool BeginRead(StreamReader* out);
    // Forgets the stream being read.
    void EndRead();

    // Everything back to the start: no records, nothing flushed or received.
    void Clear();

private:
    std::vector<uint8_t> frame_;
    std::vector<uint8_t> flushed_;
    std::vector<uint8_t> received_;
    std::vector<uint8_t> reading_;
    bool hasReceived_ = false;
    uint32_t lastFlags_ = 0;
    int32_t lastChannel_ = -1;
    uint64_t flushCount_ = 0;
    std::mutex appendLock_;
};
