#pragma once

// What the fuzz programs share: the input cut into pieces, and a scratch directory of their
// own for inputs that arrive as files.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace FuzzInput {

// The bytes cut at each `separator`, at most `limit` pieces (the last keeps the rest).
inline std::vector<std::string> Split(const uint8_t* data, size_t size, char separator, size_t limit) {
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == separator && pieces.size() < limit) {
            pieces.emplace_back();
        } else {
            pieces.back().push_back(c);
        }
    }
    return pieces;
}

// A directory made once per process under $TMPDIR (or /tmp); the program removes nothing in it
// but what it writes.
inline const std::string& ScratchDirectory() {
    static const std::string directory = [] {
        const char* temp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(temp != nullptr && temp[0] != '\0' ? temp : "/tmp") + "/game_fuzz_XXXXXX";
        const char* made = mkdtemp(pattern.data());
        if (made == nullptr) std::abort();
        return std::string(made);
    }();
    return directory;
}

inline void WriteFile(const std::string& path, const void* data, size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace FuzzInput
