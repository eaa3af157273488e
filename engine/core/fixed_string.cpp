#include "engine/core/fixed_string.h"

#include <cstdio>
#include <cstring>

#include "engine/memory/memory.h"

namespace {

// The bounded formatter in its legacy form: writes at most `room` bytes, terminates only when
// the output is shorter than the room, and reports the characters written or a negative number
// when the output did not fit. vsnprintf differs only in the byte at room - 1, which every
// caller overwrites with the terminating zero.
int FormatLegacy(char* destination, uint64_t room, const char* format, va_list args) {
    int count = std::vsnprintf(destination, room, format, args);
    if (count < 0) return count;
    return static_cast<uint64_t>(count) <= room ? count : -1;
}

}  // namespace

void* FixedString::operator new(size_t size) {
    void* block = MemAlloc(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void FixedString::operator delete(void* block, size_t size) {
    MemFree(block, size);
}

void FixedString::TerminateAndRecount() {
    char* text = Buffer();
    text[capacity_ - 1] = 0;
    length_ = std::strlen(text);
}

void FixedString::FormatInPlace(const char* format, va_list args) {
    FormatLegacy(Buffer(), capacity_, format, args);
    TerminateAndRecount();
}

FixedString& FixedString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatInPlace(format, args);
    va_end(args);
    return *this;
}

FixedString& FixedString::AppendChar(char c) {
    if (length_ >= capacity_ - 1) return *this;
    char* text = Buffer();
    text[length_] = c;
    text[length_ + 1] = 0;
    ++length_;
    return *this;
}

FixedString& FixedString::AppendFormat(const char* format, ...) {
    if (length_ < capacity_ - 1) {
        va_list args;
        va_start(args, format);
        FormatLegacy(Buffer() + length_, capacity_ - length_, format, args);
        va_end(args);
    }
    TerminateAndRecount();
    return *this;
}

FixedString& FixedString::AppendFormatV(const char* format, va_list args) {
    if (length_ >= capacity_ - 1) return *this;
    char* destination = Buffer() + length_;
    uint64_t room = capacity_ - length_;
    int count = FormatLegacy(destination, room, format, args);
    if (count > 0 && static_cast<uint64_t>(count) < room) {
        // Counting only up to a zero produced inside the output keeps length equal to the text.
        length_ += strnlen(destination, static_cast<size_t>(count));
        return *this;
    }
    TerminateAndRecount();
    return *this;
}
