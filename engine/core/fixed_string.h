#pragma once

// Fixed-capacity text: the characters live inside the object, so building a text never
// allocates. Every write is bounded by the capacity; what does not fit is cut off silently.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <new>

class FixedString {
public:
    virtual ~FixedString() = default;

    // Replaces the whole text by the printf-style formatted arguments.
    FixedString& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    FixedString& AppendChar(char c);
    FixedString& AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    FixedString& AppendFormatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    const char* Text() const { return Buffer(); }
    uint64_t Length() const { return length_; }
    // Buffer size in bytes, terminating zero included.
    uint64_t Capacity() const { return capacity_; }

    // Heap-made strings come from and return to the engine's current heap, with the object's size.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);
    static void* operator new(size_t, void* storage) noexcept { return storage; }
    static void operator delete(void*, void*) noexcept {}

protected:
    explicit FixedString(uint64_t capacity) : capacity_(capacity), length_(0) {}
    FixedString(const FixedString&) = default;
    FixedString& operator=(const FixedString&) = default;

    // Formats into the whole buffer (the formatted construction and Format share it).
    void FormatInPlace(const char* format, va_list args);

    // The text buffer is the capacity type's only member and directly follows these fields;
    // FixedStringOf checks that layout.
    char* Buffer() { return reinterpret_cast<char*>(this) + sizeof(FixedString); }
    const char* Buffer() const { return reinterpret_cast<const char*>(this) + sizeof(FixedString); }

private:
    // Terminates after the buffer's last byte and recounts the text from its start.
    void TerminateAndRecount();

    uint64_t capacity_;
    uint64_t length_;
};

template <uint64_t N>
class FixedStringOf final : public FixedString {
    static_assert(N >= 8 && N % 8 == 0);

public:
    FixedStringOf() : FixedString(N) { text_[0] = 0; }

    // The formatted construction.
    explicit FixedStringOf(const char* format, ...) __attribute__((format(printf, 2, 3))) : FixedString(N) {
        va_list args;
        va_start(args, format);
        FormatInPlace(format, args);
        va_end(args);
    }

    FixedStringOf(const FixedStringOf&) = default;
    FixedStringOf& operator=(const FixedStringOf&) = default;

    // Builds a formatted string in caller-provided storage of sizeof(FixedStringOf) bytes.
    static FixedStringOf* ConstructFormatted(void* storage, const char* format, ...)
        __attribute__((format(printf, 2, 3))) {
        auto* string = new (storage) FixedStringOf();
        va_list args;
        va_start(args, format);
        string->FormatInPlace(format, args);
        va_end(args);
        return string;
    }

private:
    char text_[N];
};

// Keeps Buffer() valid: the text must start right behind the base fields.
static_assert(sizeof(FixedStringOf<8>) == sizeof(FixedString) + 8);
static_assert(sizeof(FixedStringOf<1024>) == sizeof(FixedString) + 1024);

using FixedString8 = FixedStringOf<8>;
using FixedString16 = FixedStringOf<16>;
using FixedString32 = FixedStringOf<32>;
using FixedString64 = FixedStringOf<64>;
using FixedString128 = FixedStringOf<128>;
using FixedString256 = FixedStringOf<256>;
using FixedString512 = FixedStringOf<512>;
using FixedString1024 = FixedStringOf<1024>;
