#pragma once

// Text streams: a named stream over a caller's buffer that never writes past its capacity
// (one byte always stays for the terminator), and a file-backed stream whose formatted
// writes go through a 2048-byte line buffer to its file.

#include <cstddef>
#include <cstdint>

class FileStorage;
struct FileHandle;

class TextStream {
public:
    TextStream(const char* name, char* buffer, size_t capacity);

    // Appends what fits; false when the text was cut.
    bool Write(const char* text);
    bool Write(const char* text, size_t length);
    bool Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A text as a quoted JSON string, escaped.
    bool WriteQuoted(const char* text);

    // Whether the length is kept in one field (always, for a buffer stream).
    static bool UsesLengthField() { return true; }
    size_t Length() const { return length_; }
    // Stores 0 at the current length.
    void Terminate();
    bool Cut() const { return cut_; }
    const char* Name() const { return name_; }
    const char* Text() const { return buffer_; }

private:
    const char* name_;
    char* buffer_;
    size_t capacity_;
    size_t length_ = 0;
    bool cut_ = false;
};

class FileTextStream {
public:
    static constexpr size_t kLineCapacity = 2048;

    FileTextStream(FileStorage* files, const FileHandle* file);

    // Formats into the line buffer (at most kLineCapacity - 1 characters) and writes the
    // formatted characters to the file; a longer text is cut to them. False when the write fails.
    bool Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Write(const char* text, size_t length);
    bool Failed() const { return failed_; }

private:
    FileStorage* files_;
    const FileHandle* file_;
    char line_[kLineCapacity];
    bool failed_ = false;
};
