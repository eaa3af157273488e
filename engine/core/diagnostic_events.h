#pragma once

// Events the game reports for its developers' diagnostics: each goes to a view under a key,
// with where it was raised, its level, its text, when, and a value. The stand-in keeps the
// events it was given, newest last, so callers can read what was reported.

#include <cstdint>
#include <source_location>

#include "engine/core/game_time.h"

struct DiagnosticEventRecord {
    std::source_location site{};
    int32_t level = 0;
    const char* text = "";  // a text that lives for the program
    GameTime time = 0;
    float value = 0.0f;
};

struct DiagnosticEvent {
    int32_t view = 0;
    uint64_t key = 0;
    DiagnosticEventRecord record;
};

struct DiagnosticEvents {
    static constexpr int32_t kKept = 8;

    static void Add(int32_t view, uint64_t key, const DiagnosticEventRecord& record);
    // The nth event back (0: the newest); null past what was kept.
    static const DiagnosticEvent* GetRecent(int32_t back);
    static uint64_t Count();
    static void Clear();
};
