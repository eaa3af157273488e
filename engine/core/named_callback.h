#pragma once

// Named callbacks: records the game registers with the engine under a 64-bit key, run when
// the engine raises that key (a level ending, the program shutting down, a memory client
// being asked for its use). A record stays registered until it is unregistered.

#include <cstdint>
#include <source_location>

// The keys the engine raises: when a level's entities are gone, and once at program end.
constexpr uint64_t kLevelEndCallbackKey = 0x59c29c24fb177f7d;
constexpr uint64_t kProgramEndCallbackKey = 0xe648f38551e17dc0;

class NamedCallback {
public:
    NamedCallback(uint64_t key, std::source_location loc = std::source_location::current())
        : key(key), file(loc.file_name()), line(loc.line()) {}
    virtual ~NamedCallback() = default;
    // The record's work when its key is raised; the result is the engine's to read.
    virtual int32_t Run(void* argument) = 0;

    // Adds the record; null and a record already registered are ignored.
    static void Register(NamedCallback* record);
    static void Unregister(NamedCallback* record);
    // Runs every record registered under the key, in registration order; returns how many ran.
    static int32_t Raise(uint64_t key, void* argument = nullptr);
    static bool IsRegistered(const NamedCallback* record);
    static int32_t Count();
    // Forgets every record, so a test starts clean (the records are their owners').
    static void ResetForTests();

    uint64_t word0 = 0;
    uint64_t word1 = 0;
    uint64_t key;
    const char* file;
    uint32_t line;
};
