/*
 * Moves stream bytes through two separate pairs of buffers. Written records gather in frame_ and
 * become flushed_ on Flush; received bytes wait in received_ and become reading_ on BeginRead. The
 * cursors handed out point straight into these vectors, so they last only until the buffer is
 * resized, swapped or cleared.
 */
#include "engine/data/state_stream.h"

uint8_t StateStreamLogSwitch = 0;
uint8_t StateStreamDetailSwitch = 0;

void StateStream::SetSize(size_t size) {
    frame_.assign(size, 0);
}

StreamWriter StateStream::Range(size_t offset, size_t size) {
    // Subtracting avoids the overflow that offset + size could hit. In a 16-byte frame, offset 12
    // leaves 4 bytes, so a size of 8 fails.
    if (offset > frame_.size() || size > frame_.size() - offset) {
        StreamWriter failed;
        failed.ok = false;
        return failed;
    }
    return StreamWriter(frame_.data() + offset, size);
}

void StateStream::WriteRecord(const void* bytes, size_t size) {
    // Orders appends among themselves only. Range takes no lock, and growth may move the buffer,
    // so range writers must be finished first.
    const std::lock_guard hold(appendLock_);
    const auto* at = static_cast<const uint8_t*>(bytes);
    frame_.insert(frame_.end(), at, at + size);
}

StreamWriter StateStream::Append(size_t size) {
    const std::lock_guard hold(appendLock_);
    const size_t at = frame_.size();
    frame_.resize(at + size, 0);
    return StreamWriter(frame_.data() + at, size);
}

void StateStream::Flush(uint32_t flags, int32_t channel) {
    // The swap keeps both buffers' capacity, so a steady frame size allocates nothing.
    flushed_.swap(frame_);
    // After the swap this holds the previous flush's bytes, which must not lead the next frame.
    frame_.clear();
    lastFlags_ = flags;
    lastChannel_ = channel;
    ++flushCount_;
}

void StateStream::Receive(const uint8_t* bytes, size_t size) {
    received_.assign(bytes, bytes + size);
    hasReceived_ = true;
}

bool StateStream::BeginRead(StreamReader* out) {
    if (!hasReceived_) return false;
    reading_.swap(received_);
    received_.clear();
    hasReceived_ = false;
    *out = StreamReader(reading_.data(), reading_.size());
    return true;
}

void StateStream::EndRead() {
    reading_.clear();
}

void StateStream::Clear() {
    frame_.clear();
    received_.clear();
    reading_.clear();
    hasReceived_ = false;
    flushed_.clear();
    lastFlags_ = 0;
    lastChannel_ = -1;
    flushCount_ = 0;
}
