/*
 * Appends raw, formatted and JSON-quoted text to a caller's buffer, or sends it to a file through
 * a line buffer. In a buffer stream the length stays below the capacity, and text that does not
 * fit is cut and remembered in a flag. Neither class owns the buffer, storage or handle it is
 * given, so these must outlive the stream.
 */
#include "engine/core/text_stream.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/data/file_storage.h"

TextStream::TextStream(const char* name, char* buffer, size_t capacity)
    : name_(name), buffer_(buffer), capacity_(capacity) {
    if (capacity_ > 0) buffer_[0] = '\0';
}

bool TextStream::Write(const char* text, size_t length) {
    // Comparing before subtracting keeps the unsigned result from wrapping when the stream is full
    // or has no capacity. Capacity 8 at length 5 gives 2.
    const size_t room = capacity_ > length_ + 1 ? capacity_ - length_ - 1 : 0;
    const size_t taken = length < room ? length : room;
    std::memcpy(buffer_ + length_, text, taken);
    // No terminator is written here, so Terminate must run before the buffer is read as a string.
    length_ += taken;
    if (taken < length) cut_ = true;
    return taken == length;
}

bool TextStream::Write(const char* text) {
    return Write(text, std::strlen(text));
}

bool TextStream::Printf(const char* format, ...) {
    if (capacity_ == 0) {
        cut_ = true;
        return false;
    }
    // Unlike the room in Write this counts the terminator, which vsnprintf stores itself.
    const size_t room = capacity_ - length_;
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer_ + length_, room, format, args);
    va_end(args);
    if (written < 0) {
        buffer_[length_] = '\0';
        cut_ = true;
        return false;
    }
    // vsnprintf returns the length the whole text would have had. With 3 bytes of room, "longer"
    // returns 6, two characters are kept and the length moves to the last byte.
    if (static_cast<size_t>(written) >= room) {
        length_ = capacity_ - 1;
        cut_ = true;
        return false;
    }
    length_ += static_cast<size_t>(written);
    return true;
}

bool TextStream::WriteQuoted(const char* text) {
    bool whole = Write("\"", 1);
    for (const char* c = text; *c != '\0'; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte == '"' || byte == '\\') {
            const char escaped[2] = {'\\', static_cast<char>(byte)};
            // The write comes before whole in the condition, so it still runs after an earlier
            // piece was cut.
            whole = Write(escaped, 2) && whole;
        } else if (byte < 0x20) {
            whole = Printf("\\u%04x", byte) && whole;
        } else {
            whole = Write(c, 1) && whole;
        }
    }
    return Write("\"", 1) && whole;
}

void TextStream::Terminate() {
    if (capacity_ > 0) buffer_[length_] = '\0';
}

FileTextStream::FileTextStream(FileStorage* files, const FileHandle* file) : files_(files), file_(file) {
    line_[0] = '\0';
}

bool FileTextStream::Write(const char* text, size_t length) {
    // The flag is never cleared, so after one failed write every later call returns false.
    if (!FileSucceeded(files_->Write(*file_, text, length))) failed_ = true;
    return !failed_;
}

bool FileTextStream::Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(line_, sizeof(line_), format, args);
    va_end(args);
    if (written < 0) return false;
    // A longer text leaves exactly the formatted characters in the buffer, not its last byte.
    const size_t length =
        static_cast<size_t>(written) < sizeof(line_) ? static_cast<size_t>(written) : sizeof(line_) - 1;
    return Write(line_, length);
}
