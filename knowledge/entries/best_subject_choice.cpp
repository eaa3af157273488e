/*
 * Finds the knowledge entry with the highest score for one character and stores its key and score
 * in a BestSubjectChoice. Choose walks the owner's active entries under a shared lock and has
 * ScoreEntry rate them; ScoreEntry either refuses an entry with kNoScore or sums mode, age,
 * distance and bonus terms. The weights come from a named record that AddSettingsFromData files
 * with NameRegistry and ScoreEntry looks up by name at each call. While that lookup gives null, no
 * entry can win and the stored key is 0.
 */
#include "knowledge/entries/best_subject_choice.h"

#include <algorithm>
#include <cfloat>

#include "character/character_fwd.h"
#include "character/core/character_definition.h"
#include "character/variants/character_variants.h"
#include "engine/actors/engine_class_k.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/data/named_records.h"
#include "engine/world/entity_now.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_time.h"

namespace {

// The eleven weights, S0 to S10, of the named subject-scoring settings.
struct SubjectScoringSettings {
    // ScoreEntry takes these by index: 0 scales age, 1 and 2 bound the distance band, 3 is the
    // cost of being near, 4 and 5 are flat bonuses, and 6 to 10 are the starting values chosen by
    // the entry's mode.
    float s[11];
};

constexpr float kOne = 1.0f;
// The definition record's byte and bit that let a character score on beside a held primary.
constexpr int32_t kOverrideByte = 0;
constexpr uint8_t kOverrideBit = 0x01;
constexpr float kGroupBonus = 0.5f;
constexpr float kAgeFactor = 0.5f;
constexpr float kMinimumSpan = 0.01f;
constexpr float kNoPathBonus = 0.0f;
constexpr GameTime kRecentWindow = GameTime{3000} << 32;
constexpr GameTime kMarkWindow = GameTime{300} << 32;
constexpr int32_t kRecentSight = 3;
constexpr int32_t kRecentSound = 2;

// NameRegistry is given the address of this object, so it has to stay in place for as long as the
// name is registered.
SubjectScoringSettings g_filedSettings{};
bool g_settingsFiled = false;

const SubjectScoringSettings* FindSettings() {
    uint64_t type = 0;
    return static_cast<const SubjectScoringSettings*>(
        NameRegistry::FindIn(BestSubjectChoice::kSettingsName, BestSubjectChoice::kSettingsGroup, 0, &type));
}

double SecondsSince(GameTime now, GameTime stamp) {
    return TimeToSeconds(now - stamp);
}

bool OverrideFlagSet(const Character* owner) {
    const CharacterDefinition* definition = Character::GetDefinitionRecord(owner);
    return definition != nullptr && (definition->flagBytes[kOverrideByte] & kOverrideBit) != 0;
}

}  // namespace

bool BestSubjectChoice::AddSettingsFromData(uint64_t key, const PropertyTree* record,
                                            const char** whyRefused) {
    if (key != kSettingsName) {
        *whyRefused = "only the key 0x66963154948d77a0 names the subject-scoring settings";
        return false;
    }
    const PropertyValue* weights = record->Find(HashName64("weights"));
    const PropertyTree* list =
        weights != nullptr && weights->kind == PropertyKind::kList ? weights->tree : nullptr;
    // Weights are gathered in a local first, so a bad item halfway through the list leaves the
    // settings already filed as they were.
    SubjectScoringSettings read{};
    if (list == nullptr || list->Count() != 11) {
        *whyRefused = "its weights are no list of eleven numbers";
        return false;
    }
    for (size_t i = 0; i < 11; ++i) {
        const PropertyValue* item = list->At(i);
        if (item->kind == PropertyKind::kFloat) {
            read.s[i] = static_cast<float>(item->floatValue);
        } else if (item->kind == PropertyKind::kInt) {
            read.s[i] = static_cast<float>(item->intValue);
        } else {
            *whyRefused = "its weights are no list of eleven numbers";
            return false;
        }
    }
    g_filedSettings = read;
    g_settingsFiled = true;
    NameRegistry::RegisterNamed(kSettingsGroup, kSettingsName, &g_filedSettings);
    return true;
}

void BestSubjectChoice::ResetSettings() {
    // Without this flag, a call made before anything was filed would unregister a name this code
    // had not registered.
    if (!g_settingsFiled) return;
    NameRegistry::UnregisterNamed(kSettingsGroup, kSettingsName);
    g_settingsFiled = false;
}

int32_t BestSubjectChoice::Reset(BestSubjectChoice* choice) {
    choice->Owner = EntityHandle{};
    choice->Key = 0;
    choice->Score = kNoScore;
    return 0;
}

void BestSubjectChoice::Choose(BestSubjectChoice* choice) {
    const Character* owner = Character::Cast(choice->Owner.Resolve());
    if (owner == nullptr) return;
    float best = kNoScore;
    uint64_t key = 0;
    ActorKnowledge* knowledge = owner->knowledge;
    if (knowledge != nullptr) {
        knowledge->Lock.LockShared();
        const KnowledgeEntryBase* primary = knowledge->GetPrimaryEntry();
        // A primary entry in state D or B holds the owner: each candidate then scores kNoScore,
        // none beats the starting value and the key ends as 0. The definition's override bit lifts
        // this.
        const bool held =
            primary != nullptr && !OverrideFlagSet(owner) && (primary->StateTestD() || primary->StateTestB());
        ActorKnowledge::Iterator it = nullptr;
        ActorKnowledge::Iterator end = nullptr;
        knowledge->BeginActive(&it);
        knowledge->EndActive(&end);
        for (KnowledgeEntryBase* e = it; e != end; e = e->Next) {
            KnowledgeEntryBase* found = knowledge->FindByKey(e->Key);
            if (found == nullptr) continue;
            const float score = held ? kNoScore : ScoreEntry(choice, found);
            // The strict test keeps the earlier of two equal scores, and an entry at kNoScore
            // can't win because best starts there.
            if (score > best) {
                best = score;
                key = found->Key;
            }
        }
        // The lock is released by hand, so a return added inside the loop must unlock first.
        knowledge->Lock.UnlockShared();
    }
    choice->Key = key;
    choice->Score = best;
}

float BestSubjectChoice::ScoreEntry(const BestSubjectChoice* choice, KnowledgeEntryBase* e) {
    const Character* owner = Character::Cast(choice->Owner.Resolve());
    const SubjectScoringSettings* settings = FindSettings();
    if (owner == nullptr || owner->knowledge == nullptr || settings == nullptr) return kNoScore;
    if (e->StateTestJ(0) || owner->GetMode() == 3) return kNoScore;
    const float* S = settings->s;
    const GameTime now = NowOf(owner);
    const KnowledgeEntryBase* secondary = owner->knowledge->GetSecondaryEntry();
    const bool recent =
        e->RecentStimulus(kRecentSight, kRecentWindow) || e->RecentStimulus(kRecentSound, kRecentWindow);
    float c = 0.0f;
    bool skipAge = false;
    WorldEntity* subject = e->GetSubjectEntity();
    switch (e->GetMode()) {
        case 1: {
            const Character* t = Character::Cast(subject);
            const auto* full = dynamic_cast<const KnowledgeEntry*>(e);
            const auto* own = dynamic_cast<const KnowledgeEntry*>(secondary);
            const bool busy = t != nullptr && (t->IsBusy() || t->IsOutOfAction());
            // Mode 1 starts from S9 for state B, or for state D when the subject is a busy or
            // out-of-action character and the entry matches the secondary one. Kind 12 in state D
            // starts from S10 but must be recent or be the secondary entry itself.
            if (e->StateTestB() ||
                (e->StateTestD() && busy && own != nullptr && full != nullptr && full->SameAs(own, true))) {
                c = S[9];
            } else if (e->Kind == 12 && e->StateTestD()) {
                if (!recent && e != secondary) return kNoScore;
                c = S[10];
            } else {
                if (e->EventArg != 7 || CharacterVariantA::Cast(subject) == nullptr) return kNoScore;
                c = S[9];
            }
            break;
        }
        case 2:
            if (!recent && !e->StateTestJ(0)) return kNoScore;
            c = S[8];
            break;
        case 3:
            if (!e->MayEngage() || (!recent && !e->StateTestJ(0))) return kNoScore;
            c = EngineClassK::Is(subject) ? S[6] : Character::Cast(subject) != nullptr ? S[7] : S[8];
            break;
        default:
            return kNoScore;
    }
    (void)kGroupBonus;
    if (!skipAge) {
        GameTime stamp = 0;
        // The term falls in a straight line and isn't clamped: a stamp 0 s old adds S0, 1 s adds
        // nothing and 3 s subtracts twice S0.
        c += (kOne - static_cast<float>(SecondsSince(now, *e->StampC(&stamp)))) * S[0];
    }
    GameTime since = 0;
    c += (kOne - static_cast<float>(TimeToSeconds(*e->TimeSince(&since)))) * S[0] * kAgeFactor;
    HandleAndTransform place;
    e->GetPosition(&place);
    float d = FLT_MAX;
    if (owner->NavTryDistanceTo(place.transform.position, &d)) {
        // Nearness costs score: with S1 = 5, S2 = 25 and d = 10, l is 0.25 and 0.75 * S3 is taken
        // off. At S2 or beyond nothing is taken; the minimum span avoids a division by zero when
        // S1 equals S2.
        const float l = std::clamp((d - S[1]) / std::max(kMinimumSpan, S[2] - S[1]), 0.0f, kOne);
        c -= (kOne - l) * S[3];
    } else {
        c += kNoPathBonus;
    }
    if (!Character::HasDistinguishedLookupEntry(owner)) c += S[4];
    GameTime marked = 0;
    if (now - *e->StampD(&marked, -1) < kMarkWindow) c += S[5];
    return c;
}
