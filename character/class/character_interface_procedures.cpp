// The character interface's mode answers, its notice test, the request filter, the step a
// character takes as it enters the world, and the visitor that finds a script-id twin.

#include "animation/limb_ik.h"
#include "character/class/character.h"
#include "character/class/character_type_ref.h"
#include "components/character_component17.h"
#include "engine/actors/component_table.h"
#include "engine/actors/entity_modes.h"
#include "engine/actors/notice_test.h"
#include "engine/core/global_mode.h"
#include "engine/data/activity_postings.h"
#include "engine/players/player_lookup_table.h"
#include "engine/spatial/body_part_motion.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"

namespace {

constexpr uint8_t kFullPartsFlag = 0x02;  // bit 1 of entityFlags
constexpr uint64_t kUnarmedModeKey = 0xf7ce14c7deef337b;
constexpr uint64_t kWideModeKey = 0x17cff00edee11d3c;
constexpr uint64_t kCloseModeKey = 0xca0bf97cce717b21;

}  // namespace

// Read by CanNotice: at any value but 0 the engine's notice test is not run at all.
uint8_t Character::noticeOption = 1;

// An awake character reports its record's mode word, or 0 without a record. A dormant one reports
// 0 when its status bit is set, keeps a 3, and otherwise reports 2, so words 0, 1 and 7 all become
// 2.
int32_t Character::GetEffectiveMode(const Character* c) {
    const EntityModeRecord* record = Entity::GetCurrentModeRecord(c);
    const int32_t word = record != nullptr ? record->modeWord : 0;
    if ((c->poolFlags & kDormantFlag) == 0) return word;
    if ((c->statusFlags[12] & 0x04) != 0) return 0;
    return word == 3 ? 3 : 2;
}

// The held item is tested first and outranks the global mode. The character's own record is used
// only when the global mode is not 2, 3 or 4, and gives 0 when there is none. Each return writes
// the key and hands back out itself.
uint64_t* Character::GetModeKey(const Character* c, uint64_t* out) {
    if (HeldItemIsNotKind20(c)) return &(*out = kUnarmedModeKey);
    switch (GetGlobalMode()) {
        case 2:
        case 4:
            return &(*out = kWideModeKey);
        case 3:
            return &(*out = kCloseModeKey);
        default: {
            const EntityModeRecord* record = Entity::GetCurrentModeRecord(c);
            return &(*out = record != nullptr ? record->key : 0);
        }
    }
}

bool Character::CanNotice(const Character* c) {
    if ((c->statusFlags[9] & 0x08) != 0 || NowOf(c) < c->holdUntilA || c->IsBusyState()) return false;
    WorldEntity* player = GetPlayerCharacter();
    // A character with knowledge needs a record of the player that has state B, so a missing
    // player means no. A character without knowledge skips this condition and goes on.
    if (c->knowledge != nullptr) {
        const KnowledgeEntryBase* record =
            player != nullptr
                ? ActorKnowledge::FindNewestByHandle(c->knowledge, EntityHandle::FromEntity(player))
                : nullptr;
        if (record == nullptr || !record->HasStateB()) return false;
    }
    const bool full = (c->flags & kFullPartsFlag) != 0;
    const CharacterBase* playerCharacter = CharacterBase::Cast(player);
    const bool playerPressed = playerCharacter != nullptr && playerCharacter->IsStateFlagF();
    // Refuses only when all four hold: the option is 0, the parts flag is clear, the engine's test
    // is true and the player's state flag F is off. The cheap tests stand first, so the engine's
    // test is often skipped.
    if (noticeOption == 0 && !full && EngineNoticeTest(c) && !playerPressed) return false;
    const auto* step =
        c->componentTable != nullptr
            ? dynamic_cast<const CharacterComponent17*>(ComponentTable::Get(c->componentTable, 17))
            : nullptr;
    // When component 17 is present it alone decides from here, and the parts flag no longer
    // counts.
    if (step != nullptr) return !step->IsReadyToStep(c);
    return !full;
}

// An index of -1 passes without the filter being touched; any other index is put to its Test.
bool RequestFilter::Passes(const RequestFilter* filter, int32_t a, const NamedActionRequest& request,
                           int32_t b) {
    return request.index == -1 || filter->Test(a, request, b);
}

// Joins the world first, then splits on dormancy. A dormant character gives up its activity record
// and world entry and stops there; an awake one resets its limb chains and makes sure it has an
// activity record.
void Character::OnEnterWorld(Character* c, void* world, int32_t zero) {
    c->WorldEntity::JoinWorld(world, zero);
    if ((c->poolFlags & kDormantFlag) != 0) {
        c->movementRecordMark = 1;
        ReleaseIndexedRecord(c, false);
        ReleaseWorldEntryLocked(c);
        c->agentStamp = kNeverTime;
        return;
    }
    c->movementRecordMark = 0;
    if (c->limbIk != nullptr) LimbIKSolver::ResetChains(c->limbIk, NowOf(c));
    // -1 means no record is held. A character that already has one keeps it together with its
    // activity key, so entering again doesn't allocate a second.
    if (c->indexedRecordIndex != -1) return;
    c->indexedRecordIndex = ActivityTable::Allocate();
    if (ActivityTable::Get(c->indexedRecordIndex) == nullptr) return;  // the table is full
    // Cleared before the type is consulted, so a character without a type record ends with key 0
    // and not an earlier one.
    c->activityKey = 0;
    if (c->typeRef.typeRecord != nullptr) SetActivityKey(c, c->typeRef.typeRecord->activityKey);
}

// The searcher is passed over because it carries the very id being looked for. False is returned
// only once a twin is found, with found set for the caller.
bool Character::FindEntityWithScriptId(WorldEntity* entity, void* context) {
    auto* search = static_cast<ScriptIdSearch*>(context);
    if (entity == search->searcher || entity->scriptId != search->scriptId) return true;
    search->found = 1;
    return false;
}

// An unknown key changes nothing. Otherwise the reference is built apart and assigned whole, and
// the hit-point maximum and both scales follow the new record; the current points are not adjusted
// here.
void Character::SetType(Character* c, uint64_t key) {
    const auto* record = static_cast<const CharacterTypeRecord*>(LookupDataRecord3(key));
    if (record == nullptr) return;
    CharacterTypeRef built;
    CharacterTypeRef::FromKey(&built, key, record);
    c->typeRef = built;
    c->vitals.maxPoints = record->maxHitPoints;
    c->vitals.scales[0] = record->hitScales[0];
    c->vitals.scales[1] = record->hitScales[1];
    MainBodyRecord* body = Entity::GetMainBody(c);
    if (body == nullptr) return;
    // IsTypeFlagged is asked after the new type is in place, and the bit is cleared as well as
    // set, so a flag from the former type doesn't linger.
    body->flags = static_cast<uint8_t>(c->IsTypeFlagged() ? body->flags | MainBodyRecord::kTypeFlagged
                                                          : body->flags & ~MainBodyRecord::kTypeFlagged);
}

// Needs bit 0 of the flags and a nonzero value together: flags 0x03 with value 5 pass, flags 0x02
// with value 5 don't.
bool Character::HasMarkedDistinguishedLookupEntry(const Character* c) {
    const WorldEntity* player = GetPlayerCharacter();
    uint8_t flags = 0;
    uint32_t value = 0;
    return player != nullptr && PlayerLookupTable::GetMark(player, c->scriptId, &flags, &value) &&
           (flags & 0x01) != 0 && value != 0;
}
