// A variant-D character's answers to the character's questions: readiness, outcome and state
// keys, reactions, damage state, motion presets, the carrier's occupancy notice and the throw
// item.

#include "character/class/distinguished_view.h"
#include "character/class/scalar_source.h"
#include "character/variants/character_variants.h"
#include "engine/actors/carrier_objects.h"
#include "engine/core/session_kind.h"
#include "engine/data/data_ref.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_component.h"
#include "engine/world/entity_marks.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "knowledge/event_tracker.h"
#include "navigation/inventory.h"
#include "world/attached_state.h"

namespace {

constexpr uint64_t kRetiringTag = 0xd049237343c44e47;
// CheckReadiness compares strictly against this span, so a tagged character at exactly 600 units
// still passes.
constexpr GameTime kRetiringSpan = Units(600);
constexpr int32_t kHeldSourceState = 4;
constexpr int32_t kWantedEngineState = 4;
constexpr int32_t kDoubleHit = 2;
constexpr int32_t kSessionKinds = 5;  // kinds 0..4 are asked for as they are
constexpr int32_t kReadyItemState = 8;
// The fixed name the player's distinguished look-up files its carrier under.
constexpr uint64_t kDistinguishedName = 0x7c3f1a9e5d20b684;

// Outcome keys: {single, double} for kinds 2 and 4, kind 3 and the others.
constexpr uint64_t kOutcomeKeys[3][2] = {{0x11c81ee5f97fb973, 0x7e67a9a37fd2bfef},
                                         {0x47b6f7f03d25ea6, 0xc88c88f15b3a0028},
                                         {0x9111776fd6b10848, 0x4b91f4e5f80791ca}};

// Motion presets: the class constant, and the value each script-id group takes.
constexpr uint64_t kPresetScriptIds[4] = {0x81d4519177948f1, 0x127282191dcc5414, 0xa0effa498c7eb732,
                                          0xc9e19167573aee93};
constexpr float kPresetConstant = 1.0f;
constexpr float kPresetValues[3] = {0.8f, 1.2f, 1.0f};  // A, B, C
// By script-id group (0..3), then by (state > 1, state is 0 or 2): sixteen pairs.
constexpr MotionPreset kModePairs[4][2][2] = {
    {{{0, 0.6f, 0.9f}, {0, 0.7f, 1.0f}}, {{0, 0.8f, 1.1f}, {0, 0.9f, 1.2f}}},
    {{{0, 1.0f, 1.3f}, {0, 1.1f, 1.4f}}, {{0, 1.2f, 1.5f}, {0, 1.3f, 1.6f}}},
    {{{0, 0.5f, 0.8f}, {0, 0.55f, 0.85f}}, {{0, 0.65f, 0.95f}, {0, 0.75f, 1.05f}}},
    {{{0, 1.0f, 1.0f}, {0, 1.05f, 1.1f}}, {{0, 1.15f, 1.2f}, {0, 1.25f, 1.3f}}},
};

// The result indexes kModePairs directly, so it must stay within 0..3. Two ids share group 2, and
// an id that is not listed falls into group 3, so every character gets a row.
int32_t ScriptIdGroup(uint64_t scriptId) {
    if (scriptId == kPresetScriptIds[0]) return 0;
    if (scriptId == kPresetScriptIds[1]) return 1;
    if (scriptId == kPresetScriptIds[2] || scriptId == kPresetScriptIds[3]) return 2;
    return 3;
}

// A missing record reads as state 0, which never equals kWantedEngineState, so
// WantsPrimaryComponent answers false for it.
int32_t EngineStateOf(const WorldEntity* entity) {
    const EngineStateRecord* record = Entity::GetEngineStateRecord(entity);
    return record != nullptr ? record->state : 0;
}

// Sends two notices in a fixed order: 0 with the caller's p, then 1 with 0. A carrier without a
// policy gets neither.
void NotifyTwice(CarrierPolicy* policy, const WorldEntity* character, int32_t p) {
    if (policy == nullptr) return;
    CarrierPolicy::Notify(policy, character, 0, p);
    CarrierPolicy::Notify(policy, character, 1, 0);
}

}  // namespace

// The first three tests refuse whatever the action gate says. The retiring tag and a pending state
// switch count only while the gate holds; without it the character is ready at once.
bool CharacterVariantD::CheckReadiness() {
    if (Character::IsInBlockingState(this)) return false;
    if (scalarSource != nullptr && scalarSource->GetState(0) == kHeldSourceState) return false;
    if (Entity::IsHeldByEngine(this)) return false;
    if (!ActionGate()) {
        // The engine's pose check runs for its own sake; its answer is not asked.
        Entity::CheckPose(this);
        return true;
    }
    // Both halves are needed: the tag alone does not refuse before the span is over, and elapsed
    // time alone never does.
    if (HasTag(this, kRetiringTag) && GetElapsedTime() > kRetiringSpan) return false;
    return !Entity::IsStateSwitchPending(this);
}

OutcomeKey* CharacterVariantD::SelectOutcomeKey(OutcomeKey* out, int32_t kind, int32_t /*b*/) {
    *out = OutcomeKey{};
    // The low byte starts at 1. It can drop to 0 only when the stamp condition and the control
    // gate both fail, the main component is in state 0 and no record is selected.
    out->flags = static_cast<uint16_t>((out->flags & 0xff00) | 1);
    if (!IsStampConditionMet() && !ControlGate()) {
        const EntityComponent* state = Entity::GetMainComponent(this);
        if (state != nullptr && EntityComponent::QueryState(state, 0) == 0)
            out->flags =
                static_cast<uint16_t>((out->flags & 0xff00) | (GetSelectedRecord() != nullptr ? 1 : 0));
    }
    // A kind outside 0..4 is replaced by the session's own. Kind 7 in a session of kind 3 gives k
    // = 3 and row 1; with a hit state of 2 the column is 1 and the key 0xc88c88f15b3a0028.
    const int32_t k = kind >= 0 && kind < kSessionKinds ? kind : SessionKind::Get();
    const int32_t twice = HitStates::Of(this) == kDoubleHit ? 1 : 0;
    const int32_t row = k == 2 || k == 4 ? 0 : (k == 3 ? 1 : 2);
    out->key = kOutcomeKeys[row][twice];
    return out;
}

// The look-up entry must exist and the view test must fail; the exemption list is asked only after
// both.
bool CharacterVariantD::CanReact() const {
    if (Character::IsModuleZeroActive(this) || Entity::IsHeldByEngine(this)) return false;
    if (!Character::HasDistinguishedLookupEntry(this) || PassesDistinguishedViewTest(this)) return false;
    return !ReactionExemptions::Contains(this);
}

// State 2 wins over state 1: a special state answers 1 only while nothing blocks and
// ConfirmsSpecialState says no. That confirmation is asked only in the special state, after the
// other two tests have failed.
int32_t CharacterVariantD::GetDamageState(int32_t a, int32_t b, int32_t /*c*/) const {
    const bool special = IsInSpecialState();
    if (IsBlockedStateA(this, a, b) || (ActionGate() && Entity::IsStateSwitchPending(this)) ||
        (special && ConfirmsSpecialState()))
        return 2;
    return special ? 1 : 0;
}

// The base runs in both cases, so the rest of the record is filled even when its key is then
// replaced. The returned key matches the record's on the replacing path.
uint64_t CharacterVariantD::FillStateKey(StateKeyRecord* record, int32_t a, int32_t b) {
    const uint64_t base = CharacterVariantC::FillStateKey(record, a, b);
    if (ActionGate()) return base;
    record->key = kStateKey;
    return record->key;
}

MotionPreset* CharacterVariantD::SelectMotionPreset(MotionPreset* out, int32_t /*ignored*/, uint64_t arg) {
    const int32_t group = ScriptIdGroup(scriptId);
    // Groups 0 and 2 take 0.8, group 1 takes 1.2 and group 3, with the unlisted ids, takes 1.0.
    const float value =
        group == 0 || group == 2 ? kPresetValues[0] : (group == 1 ? kPresetValues[1] : kPresetValues[2]);
    return MotionPresets::Choose(arg, out, kPresetConstant, value);
}

MotionPreset* CharacterVariantD::SelectMotionPresetByMode(MotionPreset* out, int32_t /*ignored*/,
                                                          const WorldEntity* other) {
    const Character* character = Character::Cast(const_cast<WorldEntity*>(other));
    // Anything that is not a character counts as state 0, so a pair is still chosen for it.
    const int32_t state = character != nullptr ? character->stateWord : 0;
    // States 0, 1, 2 and 3 index [0][1], [0][0], [1][1] and [1][0]; higher states share the last.
    // In group 0, state 2 therefore picks {0, 0.9, 1.2}.
    const MotionPreset& pair =
        kModePairs[ScriptIdGroup(scriptId)][state > 1 ? 1 : 0][state == 0 || state == 2 ? 1 : 0];
    return MotionPresets::ChooseFor(other, out, pair.first, pair.second);
}

void* CharacterVariantD::NotifyOccupancyPolicy(int32_t /*a*/, int32_t /*b*/, int32_t p) {
    // The character's own carrier comes first. Once it resolves, the named carrier is not tried,
    // even if the first has no policy to notify.
    if (auto* carrier = CharacterVariantB::Cast(carrierHandle.ResolveAndTouch())) {
        NotifyTwice(carrier->occupancyPolicy, this, p);
        return nullptr;
    }
    // The fixed name is looked up only while there is a player character. The return value is null
    // on every path, so it tells the caller nothing about whether a notice went out.
    if (GetPlayerCharacter() == nullptr) return nullptr;
    if (auto* carrier = CharacterVariantB::Cast(FixedNames::Find(kDistinguishedName)))
        NotifyTwice(carrier->occupancyPolicy, this, p);
    return nullptr;
}

// A triggered main component refuses first; a missing one does not, and the engine state then
// decides alone.
bool CharacterVariantD::WantsPrimaryComponent() const {
    const EntityComponent* primary = Entity::GetMainComponent(this);
    if (primary != nullptr && EntityComponent::QueryState(primary, 0) == EntityComponent::kStateTriggered)
        return false;
    return EngineStateOf(this) == kWantedEngineState;
}

bool CharacterVariantD::IsAllowedToAct() const {
    return !IsActionBlocked();
}

bool CharacterVariantD::CanStartModuleReaction(int32_t /*a*/, int32_t /*b*/, int32_t p) {
    // The character is passed for both character arguments, and a and b are ignored.
    return Character::ModuleReactionTest(this, this, 1, p);
}

// Without an event tracker the answer is false, which also guards the hold count read at the end.
// Finding no item is not a refusal in itself.
bool CharacterVariantD::IsThrowItemReady() const {
    if (eventTracker == nullptr) return false;
    const InventoryItem* item = Character::FindReadyItemOfKind4(this);
    if (item != nullptr && item->state == kReadyItemState) return false;
    return eventTracker->itemHoldCount == 0;
}

// The destination is written in both cases: a handle of another kind leaves it empty, so no
// earlier handle survives in it.
EntityHandle* CharacterVariantD::CopyHandleIfTyped(EntityHandle* dst, const EntityHandle& src) {
    *dst = IsKindOf(src, Character::kTypeHash) ? src : EntityHandle{};
    return dst;
}
