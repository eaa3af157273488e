#pragma once

// The questions the engine asks the application (service 0) as it runs: each frame its mode
// tests, whether gameplay is active and, for its per-player loop, the player count and each
// player's entity; at spawn an entity's modifier and attachment; a named service by name hash.
// What was asked and answered is kept for the end-of-run line ("service 0: ...") and for tests.

#include <cstdint>
#include <string>

#include "engine/core/app_state_base.h"
#include "engine/world/entity.h"

// Service 0 as the engine sees it, or null while none is registered.
AppInterface* GetAppInterface();

struct AppFrameAnswers {
    static constexpr int32_t kMaxPlayers = 4;

    uint64_t frames = 0;
    uint64_t gameplayActiveFrames = 0;
    // Frames in which no mode test (A, B or C) held, and frames in which each held.
    uint64_t plainModeFrames = 0;
    uint64_t modeFrames[3] = {};
    // The last frame's player count and the entities of its first players.
    int32_t playerCount = 0;
    EntityHandle players[kMaxPlayers];
};

namespace AppQuestions {

// The questions of one frame; nothing without service 0.
void AskFrameQuestions();
const AppFrameAnswers& FrameAnswers();
// What the engine asked service 0 since the last reset.
uint64_t Asked();
void NoteAsked();
// Service 0's object for the name hash, or null (also without service 0).
void* AskNamedService(uint64_t a, uint64_t hash, uint64_t c, uint64_t d);
// The run's line on service 0 (without its name): questions asked, the frame answers,
// modifiers and attachments made at spawn, the owner registry.
std::string Describe();
void Reset();

}  // namespace AppQuestions
