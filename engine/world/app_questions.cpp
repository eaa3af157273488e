/*
 * Puts each frame's questions to service 0 and tallies the answers, while an atomic counter totals
 * the questions. A frame adds to the tallies but overwrites the player count and handles.
 * Named-service requests and NoteAsked add to the same total. Describe reports the total and
 * tallies with the spawn and owner registry counts.
 */
#include "engine/world/app_questions.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>

#include "engine/core/services.h"
#include "engine/world/owner_registry.h"
#include "engine/world/spawn_attachments.h"

namespace {

constexpr int32_t kAppStateServiceId = 0;

std::atomic<uint64_t> g_asked{0};
// Written by the main loop alone.
AppFrameAnswers g_answers;

}  // namespace

AppInterface* GetAppInterface() {
    return static_cast<AppInterface*>(ServiceLocator::Get(kAppStateServiceId));
}

namespace AppQuestions {

void AskFrameQuestions() {
    AppInterface* app = GetAppInterface();
    if (app == nullptr) return;
    AppFrameAnswers& answers = g_answers;
    ++answers.frames;
    // All three tests are asked before any is tallied, so the fixed count below holds whatever
    // they answer. Several may hold in one frame.
    const bool modes[3] = {app->TestA(), app->TestB(), app->TestC()};
    bool anyMode = false;
    for (int32_t i = 0; i < 3; ++i) {
        if (!modes[i]) continue;
        ++answers.modeFrames[i];
        anyMode = true;
    }
    if (!anyMode) ++answers.plainModeFrames;
    if (app->IsGameplayActive()) ++answers.gameplayActiveFrames;
    answers.playerCount = app->GetPlayerCount(0);
    // Three mode tests, the gameplay test and the player count make five; with two players the
    // frame adds seven.
    int32_t asked = 5;
    // Players past the fourth are counted but not asked for. When the count drops, the higher
    // slots keep an earlier frame's handles.
    for (int32_t i = 0; i < answers.playerCount && i < AppFrameAnswers::kMaxPlayers; ++i) {
        app->GetPlayerEntityHandle(&answers.players[i], i, 0);
        ++asked;
    }
    g_asked.fetch_add(static_cast<uint64_t>(asked), std::memory_order_relaxed);
}

const AppFrameAnswers& FrameAnswers() {
    return g_answers;
}

uint64_t Asked() {
    return g_asked.load(std::memory_order_relaxed);
}

void NoteAsked() {
    g_asked.fetch_add(1, std::memory_order_relaxed);
}

void* AskNamedService(uint64_t a, uint64_t hash, uint64_t c, uint64_t d) {
    AppInterface* app = GetAppInterface();
    if (app == nullptr) return nullptr;
    // Counted before the call, so a request answered with null is in the total too.
    NoteAsked();
    return app->GetNamedService(a, hash, c, d);
}

std::string Describe() {
    const AppFrameAnswers& answers = g_answers;
    char line[256];
    std::snprintf(line, sizeof(line),
                  "%" PRIu64 " questions asked; in %" PRIu64 " frames gameplay active in %" PRIu64
                  ", plain mode in %" PRIu64 ", %d players; %" PRIu64 " modifiers and %" PRIu64
                  " attachments made at spawn; owner registry holds %d",
                  Asked(), answers.frames, answers.gameplayActiveFrames, answers.plainModeFrames,
                  answers.playerCount, SpawnAttachments::ModifiersMade(), SpawnAttachments::AttachmentsMade(),
                  OwnerRegistry::Count());
    return line;
}

void Reset() {
    g_asked.store(0, std::memory_order_relaxed);
    g_answers = AppFrameAnswers{};
    SpawnAttachments::ResetCounts();
}

}  // namespace AppQuestions
