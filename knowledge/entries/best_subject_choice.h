#pragma once

// The knowledge entry a character would rather attend to next: every entry of its knowledge is
// scored once a frame and the best one's key is kept. The pooled knowledge container follows
// that key as its secondary entry.

#include <cfloat>
#include <cstdint>

#include "engine/world/entity.h"

class KnowledgeEntryBase;
class PropertyTree;

struct BestSubjectChoice {
    // The score of an entry that may not be chosen; every chosen score lies above it.
    static constexpr float kNoScore = -FLT_MAX;
    // The named settings record the scores read (eleven floats S0 to S10).
    static constexpr uint64_t kSettingsGroup = 0x089c3b07b545891f;
    static constexpr uint64_t kSettingsName = 0x66963154948d77a0;

    EntityHandle Owner;
    uint64_t Key = 0;
    float Score = kNoScore;

    // Nothing owned, nothing chosen.
    static int32_t Reset(BestSubjectChoice* choice);
    // The owner's entries scored under its knowledge lock (shared); the first of the highest
    // scores is kept. Nothing changes while the owner does not resolve.
    static void Choose(BestSubjectChoice* choice);
    static float ScoreEntry(const BestSubjectChoice* choice, KnowledgeEntryBase* entry);

    // Reads the `subjectScoring` record of the start-up data: its key names the settings the
    // scores read (only kSettingsName is read), `weights` holds the eleven numbers S0 to S10.
    // False, with the reason, for a record that cannot be used; nothing is filed then.
    static bool AddSettingsFromData(uint64_t key, const PropertyTree* record, const char** whyRefused);
    // Unfiles what the data filed.
    static void ResetSettings();
};
