#pragma once

// Cursors over a range of a byte stream. A write or read that would pass the range's end does
// nothing and marks the cursor failed; every later call fails too, so a part that does not fit
// is never half written or half read past its range.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

struct StreamWriter {
    uint8_t* at = nullptr;
    uint8_t* end = nullptr;
    bool ok = true;

    StreamWriter() = default;
    StreamWriter(uint8_t* begin, size_t size) : at(begin), end(begin + size) {}

    size_t Remaining() const { return ok ? static_cast<size_t>(end - at) : 0; }
    bool Put(const void* bytes, size_t size) {
        if (!ok || size > static_cast<size_t>(end - at)) return ok = false;
        if (size != 0) std::memcpy(at, bytes, size);
        at += size;
        return true;
    }
    template <typename T>
    bool PutValue(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        return Put(&value, sizeof(T));
    }
};

struct StreamReader {
    const uint8_t* at = nullptr;
    const uint8_t* end = nullptr;
    bool ok = true;

    StreamReader() = default;
    StreamReader(const uint8_t* begin, size_t size) : at(begin), end(begin + size) {}

    size_t Remaining() const { return ok ? static_cast<size_t>(end - at) : 0; }
    bool Take(void* out, size_t size) {
        if (!ok || size > static_cast<size_t>(end - at)) return ok = false;
        if (size != 0) std::memcpy(out, at, size);
        at += size;
        return true;
    }
    template <typename T>
    bool TakeValue(T* out) {
        static_assert(std::is_trivially_copyable_v<T>);
        return Take(out, sizeof(T));
    }
    bool Skip(size_t size) {
        if (!ok || size > static_cast<size_t>(end - at)) return ok = false;
        at += size;
        return true;
    }
    // A reader over the next `size` bytes, which this one passes over; a failed reader when
    // fewer remain.
    StreamReader Split(size_t size) {
        StreamReader part(at, 0);
        if (!Skip(size)) {
            part.ok = false;
            return part;
        }
        part.end = at;
        return part;
    }
};
