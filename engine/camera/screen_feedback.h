#pragma once

// Feedback the screen gives the player (a shake, a pulse): each request names the view it is
// for, its strength, the channel that plays it and its kind. The stand-in keeps the requests
// it was given, newest last, so callers can read what reached the screen.

#include <cstdint>

struct ScreenFeedbackRequest {
    int32_t view = 0;
    float strength = 0.0f;
    uint64_t channel = 0;
    int32_t kind = 0;
};

struct ScreenFeedback {
    static constexpr int32_t kKept = 8;

    static void Add(int32_t view, float strength, uint64_t channel, int32_t kind);
    // The nth request back (0: the newest); null past what was kept.
    static const ScreenFeedbackRequest* GetRecent(int32_t back);
    static uint64_t Count();
    static void Clear();
};
