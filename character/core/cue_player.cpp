/*
 * Picks, starts and ends the cues that characters speak. An InitFrom method binds a shared
 * registry on first need and finds the player's words or mode list by its key; an Update method
 * then takes the pending cue or chooses one by situation or mode. CanPlay weighs that choice
 * against the running cue, and Play spawns the cue entity and posts its stimulus. The speaking
 * flag, the cooldown and the remap turns are shared by all players, so one character's step
 * changes what another may say.
 */
#include "character/core/cue_player.h"

#include <atomic>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/item_records.h"
#include "character/variants/character_variants.h"
#include "components/character_component3.h"
#include "engine/actors/cue_listener.h"
#include "engine/core/game_time.h"
#include "engine/core/global_mode.h"
#include "engine/core/log.h"
#include "engine/core/name_hash_combine.h"
#include "engine/data/named_ref.h"
#include "engine/effects/cue_entity.h"
#include "engine/effects/effect_set.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_type_hash.h"
#include "engine/world/location_ref.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "families/entity/family_a_entity.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/stimulus_ring.h"
#include "navigation/timed_status.h"

// One flag for all players: while it is 1, DefaultCue gives out no group cue. It is raised by a
// group cue, a cooldown or a team found alerted at set-up, and lowered by QuietDownWhenIdle,
// StopAll or a set-up that finds no alert.
uint8_t speakingFlag = 0;
// At 0, a character of the listening type no longer lowers the speaking flag, whatever entries it
// holds.
uint8_t cueSwitch = 1;
// QuietDownWhenIdle leaves the speaking flag alone until the clock has passed this time.
GameTime cueCooldownStamp = kNeverTime;
uint32_t holdReportId = HashName32("hold position report");

namespace {

// The value every cue's stimulus is posted with.
constexpr float kCueStimulusValue = 1.0f;
// The effect a running cue keeps around its speaker, and its radii.
constexpr uint64_t kCueEffect = 0x8ecf0c790b1227eb;
constexpr float kCueEffectInner = 2.0f;
constexpr float kCueEffectOuter = 10.0f;
// Interrupting a running cue takes a cue of at least this level; nothing interrupts one above
// the loudest.
constexpr int32_t kInterruptingLevel = 2;
constexpr int32_t kLoudestLevel = 2;

std::atomic<uint64_t> g_started{0};

// The registry references every player shares, each bound by the first player that needs it.
NamedRef g_cueTables = [] {
    NamedRef ref;
    NamedRef::InitEmpty(&ref);
    return ref;
}();
// The two cue-table set-ups hand out remap keys by turns of their own, so using one does not shift
// the order of the other. A turn runs across all cue tables, not per table.
uint32_t g_cueTableTurn = 0;
uint32_t g_cueTableTurnB = 0;
NamedRef g_modeLists = [] {
    NamedRef ref;
    NamedRef::InitEmpty(&ref);
    return ref;
}();
uint32_t g_modeListTurn = 0;
NamedRef g_teamRegistry = [] {
    NamedRef ref;
    NamedRef::InitEmpty(&ref);
    return ref;
}();

// Bound before the group's alert is asked about, once for every player.
void BindTeamRegistry() {
    if (!NamedRef::IsSet(&g_teamRegistry))
        NamedRef::Assign(&g_teamRegistry, NamedRef::InitFromId(CuePlayer::kTeamRegistry));
}

const CueRegistryTable* BoundCueTables() {
    // An unset reference is tried again at each call, so a bind that left it unset does not settle
    // the matter for later players.
    if (!NamedRef::IsSet(&g_cueTables))
        NamedRef::Assign(&g_cueTables, NamedRef::InitFromId(CuePlayer::kCueTablesRegistry));
    return static_cast<const CueRegistryTable*>(NamedRef::Get(&g_cueTables));
}

const CueRegistryTable* BoundModeLists() {
    if (!NamedRef::IsSet(&g_modeLists))
        NamedRef::Assign(&g_modeLists, NamedRef::InitFromId(CuePlayer::kModeListsRegistry));
    return static_cast<const CueRegistryTable*>(NamedRef::Get(&g_modeLists));
}

// The next of the list's remap keys in the turn, wrapping to the first.
const uint64_t* NextRemapKey(const uint64_t* keys, int32_t count, uint32_t* turn) {
    // The wrap is tested before the read because lists of different lengths share a turn: a turn
    // left at 3 by a longer list starts a list of two at its first key. With three keys, turn 2
    // gives the third key and leaves 3. The count must be above 0, which the callers check.
    if (*turn >= static_cast<uint32_t>(count)) *turn = 0;
    return &keys[(*turn)++];
}

Character* LiveCharacter(const CuePlayer* player) {
    return Character::Cast(player->character.ResolveAndTouch());
}

// Reads through the cue table without a test; UpdateSituational has already returned when the
// table is null.
uint64_t Word(const CuePlayer* player, int32_t word) {
    return player->cueTable->words[word];
}

// The cue the situation calls for by the module the character chose; 0 for the default choice.
// Module 57's cue comes with the hold-position report.
uint64_t CueOfModule(const CuePlayer* player, int32_t module, uint64_t* stimulus, bool* holdReport) {
    // The out values are written only for modules 14 and 57 and otherwise keep the caller's
    // defaults. A table word of 0 looks the same as an unlisted module, so the caller goes on to
    // DefaultCue.
    switch (module) {
        case 13:
        case 24:
            return Word(player, CueTableRecord::kModule13);
        case 14:
            *stimulus = CuePlayer::kLookStimulus;
            return Word(player, CueTableRecord::kModule14);
        case 20:
            return Word(player, CueTableRecord::kModule20);
        case 26:
            return Word(player, CueTableRecord::kModule26);
        case 57:
            *holdReport = true;
            return Word(player, CueTableRecord::kModule57);
        case 58:
            return Word(player, CueTableRecord::kModule58);
        case 59:
        case 63:
            return Word(player, CueTableRecord::kModule59);
        default:
            return 0;
    }
}

// The team the characters' groups listen for: while one of the group's team holds an alert
// record about it, the group goes on speaking.
constexpr uint8_t kWatchedTeam = 2;
// In global mode 3 the view-option word stays silent.
constexpr int32_t kQuietViewMode = 3;
constexpr uint8_t kViewOptionFlag = 0x02;  // bit 1 of the entity's first flag byte

// The one knowledge entry that lets a character of the listening type keep speaking.
bool HoldsOnlyTheListeningEntry(const Character* character) {
    const ActorKnowledge* knowledge = character->knowledge;
    if (knowledge == nullptr) return false;
    // The shared hold lasts for the whole walk, since each step follows the entry's Next. The
    // const_cast is there because taking the lock needs a mutable one while the knowledge is only
    // read.
    RwSharedHold hold(const_cast<RwLock*>(&knowledge->Lock));
    int32_t counted = 0;
    bool listening = false;
    const ActorKnowledge::Iterator end = knowledge->EndActive();
    for (ActorKnowledge::Iterator it = knowledge->BeginActive(); it != end; it = it->Next) {
        // Entries that are invalid or in state C do not count against the listening one.
        if (!it->IsValid() || it->HasStateC()) continue;
        ++counted;
        listening = listening ||
                    (it->Kind == CuePlayer::kListeningEntryKind && it->Key == CuePlayer::kListeningEntryKey);
    }
    // The listening entry must be alone: with one other valid entry the count is 2 and the answer
    // false, and with no entries it is false too.
    return listening && counted == 1;
}

// Once the group has nothing to speak about and the cooldown is over, no one speaks; a
// character of the listening type speaks on while its one listening entry lasts.
void QuietDownWhenIdle(const Character* character) {
    // Without a registry entry the flag is left as it is, before the coordinator is asked
    // anything.
    if (Character::GetRegistryEntry(character) == nullptr) return;
    if (ActorCoordinator::TeamMemberHasEntry(Character::GetCoordinator(character), character->team,
                                             kWatchedTeam))
        return;
    // The cooldown includes its last moment: with a stamp of 500, the flag is kept at time 500 and
    // may fall at 501.
    if (cueCooldownStamp >= NowOf(character)) return;
    if (!IsEntityOfType(character, CuePlayer::kListeningType)) {
        speakingFlag = 0;
        return;
    }
    // For the listening type the flag falls only with the switch on and the lone entry gone, so
    // the knowledge is not walked while the switch is off.
    if (cueSwitch != 0 && !HoldsOnlyTheListeningEntry(character)) speakingFlag = 0;
}

// The pose component reports its alternate pose while it plays a reaction.
bool HasAlternatePose(const Character* character) {
    auto* reaction = static_cast<CharacterComponent3*>(
        ComponentTable::Get(character->componentTable, CharacterComponentTable::kHitReactionSlot));
    return reaction != nullptr && CharacterComponent3::IsReacting(reaction, 0);
}

// The default choice: what the character knows of its primary record; the group cue is the
// one louder choice.
uint64_t DefaultCue(CuePlayer* player, Character* character, uint64_t* stimulus, int32_t* level) {
    // The choices are tried in a fixed order: no record gives 0, a record in neither state A nor B
    // the module 13 word, then the view-option word, the group cue, the module 50 word and last a
    // default by pose. The out values change only on the way to a louder or noticed cue, so the
    // caller must set both beforehand.
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    if (record == nullptr) return 0;
    if (!record->HasStateB() && !record->HasStateA()) return Word(player, CueTableRecord::kModule13);
    // The view option also withholds the look stimulus. In global mode 3 such a character goes on
    // to the group and default words, still without that stimulus.
    const bool viewOption = (character->flags & kViewOptionFlag) != 0;
    if (!viewOption) *stimulus = CuePlayer::kLookStimulus;
    if (viewOption && GetGlobalMode() != kQuietViewMode) return Word(player, CueTableRecord::kViewOption);
    const uint64_t group = Word(player, CueTableRecord::kGroup);
    // The flag is tested before the coordinator is asked, so while the group already speaks no
    // member is put forward.
    if (group != 0 && speakingFlag == 0 &&
        ActorCoordinator::AcceptsMember(Character::GetCoordinator(character), character)) {
        // Raising the flag here keeps the other players from choosing a group cue until something
        // lowers it.
        speakingFlag = 1;
        *level = CuePlayer::kGroupCueLevel;
        player->moduleStampFlag = 0;
        CueListener::Notify(static_cast<CueListener*>(character->GetCueListener()),
                            CuePlayer::kGroupCueNotice);
        return group;
    }
    if (character->pendingModuleIndex == 50) return Word(player, CueTableRecord::kModule50);
    return Word(player, HasAlternatePose(character) ? CueTableRecord::kAlternativeDefault
                                                    : CueTableRecord::kPlainDefault);
}

// The place the hold-position report names: the character's timed-status place, or the place
// of the entity it names; false when neither is a valid location.
bool HoldPosition(const Character* character, Vec4* out) {
    // The status's own location wins over the entity it names; when the answer is false, out is
    // left unwritten.
    const TimedStatus* status = character->timedStatus;
    if (status == nullptr) return false;
    if (LocationRef::IsValid(status->current.location)) {
        *out = LocationRef::GetPosition(status->current.location);
        return true;
    }
    const WorldEntity* named = status->current.source.Resolve();
    if (named == nullptr) return false;
    *out = named->transform.position;
    return true;
}

// While the cue runs the character keeps its cue effect around it (a yielding cue drops it),
// and a hold-position report tells the cue how far the held place is; without a cue the
// effect goes.
void KeepCueEffect(const CuePlayer* player, const Character* character, uint64_t effect, bool holdReport) {
    // Called at the end of an update even when no new cue was chosen, because the effect follows
    // the running cue and must go once that cue no longer resolves.
    const WorldEntity* cue = player->currentCue.Resolve();
    const CueEntity* running = CueEntity::Resolve(player->currentCue);
    if (cue == nullptr || running == nullptr) {
        EffectSet::Remove(character, effect);
        return;
    }
    if (running->tag == CueEntity::kYieldingTag)
        EffectSet::Remove(character, effect);
    else
        EffectSet::Add(character, effect, character->transform.position, kCueEffectInner, kCueEffectOuter);
    Vec4 held;
    // The place is read only after HoldPosition has said yes, as it stays unset otherwise.
    if (!holdReport || !HoldPosition(character, &held)) return;
    TypedValue reply;
    SendNamedMessage(&reply, player->currentCue, CueEntity::kHoldReportMessage, EntityHandle{},
                     TypedValue::MakeInt(static_cast<int32_t>(holdReportId)),
                     TypedValue::MakeFloat(Character::NavDistanceTo(character, held, 0)),
                     TypedValue::MakeInt(0));
}

// The source a cue's stimulus is posted for: the character, or for the linked stimulus of a
// variant-A character the character its linked id names (none when that id names no one).
WorldEntity* StimulusSource(WorldEntity* speaker, uint64_t stimulus) {
    // A null answer is possible for the linked stimulus alone, and Play then posts nothing
    // although the cue itself has started.
    if (stimulus != CuePlayer::kLinkedStimulus) return speaker;
    const CharacterVariantA* variant = CharacterVariantA::CastAny(speaker);
    if (variant == nullptr) return speaker;
    return Character::Cast(World::FindEntityById(variant->linkedEntityId));
}

// The mode list's entry for the character: by the global mode, one further while it moves.
constexpr float kMovingSpeedSq = 0.25f;
int32_t ModeCueIndex(const Character* character) {
    // Entries come in pairs, still then moving: modes 2 and 4 use 2 and 3, mode 3 uses 4 and 5,
    // the rest 0 and 1. Only a special subject can count as moving, and its squared speed must be
    // above 0.25: a velocity of (0.5, 0, 0) gives exactly 0.25 and is still, so in mode 3 it gets
    // entry 4.
    Vec4 velocity;
    character->GetProbeVelocity(&velocity);
    const bool moving =
        character->IsSpecialSubject() &&
        velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z > kMovingSpeedSq;
    const int32_t step = moving ? 1 : 0;
    switch (GetGlobalMode()) {
        case 2:
        case 4:
            return 2 + step;
        case 3:
            return 4 + step;
        default:
            return step;
    }
}

// A list may be shorter than the modes need: with two cues, entry 4 gives 0, which the updates
// take as no cue.
uint64_t ModeCue(const CuePlayer* player, int32_t index) {
    return index < player->modeCueCount ? player->modeCues[index] : 0;
}

constexpr uint8_t kHoldsCuesBack = 0x40;  // bit 6 of the entity's second flag byte

}  // namespace

// A binary search that needs the keys in ascending order as signed numbers: a key with its top bit
// set sorts before 0, and a table sorted unsigned would lose entries. Records run parallel to the
// keys. An empty table starts with high at -1 and gives null at once.
const void* CueRegistryTable::Find(const CueRegistryTable* table, uint64_t key) {
    if (table == nullptr) return nullptr;
    int32_t low = 0;
    int32_t high = table->count - 1;
    const auto wanted = static_cast<int64_t>(key);
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        const auto at = static_cast<int64_t>(table->keys[middle]);
        if (at == wanted) return table->records[middle];
        if (at < wanted)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return nullptr;
}

// Clears the handle of the current cue without ending the cue; Stop is what ends one. The remap
// key is kept as a pointer, so what it points at must outlive its use by the player. The cue table
// and mode list are not touched and are loaded separately.
void CuePlayer::Init(CuePlayer* player, Character* character, uint64_t key, const uint64_t* remap) {
    player->character = EntityHandle::FromEntity(character);
    player->currentCue = EntityHandle{};
    player->remapKey = remap;
    player->active = 1;
    player->level = 0;
    player->pendingCue = 0;
    player->cueSetKey = key;
}

namespace {

// The group speaks from the start while one of the character's team is alerted.
void SpeakWhileTeamAlerted(const Character* character) {
    // The flag is written either way, so setting up one player can also lower it for all the
    // others.
    BindTeamRegistry();
    speakingFlag = Character::GetRegistryEntry(character) != nullptr &&
                           ActorCoordinator::TeamMemberHasEntry(Character::GetCoordinator(character),
                                                                character->team, kWatchedTeam)
                       ? 1
                       : 0;
}

// True means the registry is missing and the caller should give up its set-up.
bool WarnUnbound(const CueRegistryTable* registry, const char* what, uint64_t id) {
    if (registry != nullptr) return false;
    LogWarning("cue player: no %s are registered (registry %#llx)", what,
               static_cast<unsigned long long>(id));
    return true;
}

void SetUpFromCueTable(CuePlayer* player, Character* character, uint64_t key, const uint64_t* remap,
                       uint32_t* turn) {
    // These are reset ahead of the registry test: if it fails, the null cue table makes
    // UpdateSituational return before it reads a word.
    player->moduleStampFlag = 0;
    player->heldItemWait = 0;
    player->cueTable = nullptr;
    const CueRegistryTable* tables = BoundCueTables();
    if (WarnUnbound(tables, "cue tables", CuePlayer::kCueTablesRegistry)) return;
    CuePlayer::Init(player, character, key, remap);
    CuePlayer::LoadCueTable(player);
    const CueTableRecord* table = player->cueTable;
    // A remap key given by the caller wins, and the turn moves on only when a key is really taken
    // from the table.
    if (player->remapKey == nullptr && table != nullptr && table->remapCount > 0)
        player->remapKey = NextRemapKey(table->remapKeys, table->remapCount, turn);
    SpeakWhileTeamAlerted(character);
}

}  // namespace

void CuePlayer::InitFromCueTable(CuePlayer* player, Character* character, uint64_t key,
                                 const uint64_t* remap) {
    SetUpFromCueTable(player, character, key, remap, &g_cueTableTurn);
}

void CuePlayer::InitFromCueTableB(CuePlayer* player, Character* character, uint64_t key,
                                  const uint64_t* remap) {
    SetUpFromCueTable(player, character, key, remap, &g_cueTableTurnB);
}

void CuePlayer::InitFromModeList(CuePlayer* player, Character* character, uint64_t key,
                                 const uint64_t* remap) {
    // Emptied first, so that a missing registry leaves a player whose mode updates do nothing
    // rather than one with an old list.
    player->modeCues = nullptr;
    player->modeCueCount = 0;
    const CueRegistryTable* lists = BoundModeLists();
    if (WarnUnbound(lists, "mode cue lists", kModeListsRegistry)) return;
    Init(player, character, key, remap);
    const auto* list = static_cast<const ModeCueList*>(CueRegistryTable::Find(lists, key));
    player->modeCues = list != nullptr ? list->cues : nullptr;
    player->modeCueCount = list != nullptr ? list->cueCount : 0;
    if (player->remapKey == nullptr && list != nullptr && list->remapCount > 0)
        player->remapKey = NextRemapKey(list->remapKeys, list->remapCount, &g_modeListTurn);
    SpeakWhileTeamAlerted(character);
}

void CuePlayer::LoadCueTable(CuePlayer* player) {
    player->cueTable = GetCueSet(player);
}

// Looks the list up again by the player's key; the remap key chosen at set-up stays. A key without
// a list leaves a null list and a count of 0.
void CuePlayer::LoadModeList(CuePlayer* player) {
    const auto* list =
        static_cast<const ModeCueList*>(CueRegistryTable::Find(BoundModeLists(), player->cueSetKey));
    player->modeCues = list != nullptr ? list->cues : nullptr;
    player->modeCueCount = list != nullptr ? list->cueCount : 0;
}

const CueTableRecord* CuePlayer::GetCueSet(const CuePlayer* player) {
    return static_cast<const CueTableRecord*>(CueRegistryTable::Find(BoundCueTables(), player->cueSetKey));
}

// Comparisons with a running cue need this form, since the spawned entity is asked for by the
// combined id and not by the table's word.
uint64_t CuePlayer::Remapped(const CuePlayer* player, uint64_t cue) {
    return player->remapKey != nullptr ? CombineNameHashes(cue, *player->remapKey) : cue;
}

// More than a question: when it lets a new cue replace a running one, it has already stopped that
// one. A running cue of level 0 gives way to another cue of any level, one of level 1 or 2 to a
// cue of level 2 or more, one of level 3 to none.
bool CuePlayer::CanPlay(CuePlayer* player, uint64_t cue, int32_t level) {
    if (player->character.Resolve() == nullptr) return false;
    CueEntity* running = CueEntity::Resolve(player->currentCue);
    // A cue that is gone, being removed or yielding blocks nothing, whatever its level.
    if (running == nullptr || CueEntity::IsRemoving(running) || running->tag == CueEntity::kYieldingTag)
        return true;
    if (player->level > kLoudestLevel) return false;
    if (player->level > 0 && level < kInterruptingLevel) return false;
    // The same cue is not started over while it still runs, so an update may choose it again each
    // time without cutting it off.
    if (running->cueId == Remapped(player, cue)) return false;
    Stop(player);
    return true;
}

void CuePlayer::Play(CuePlayer* player, uint64_t cue, uint64_t stimulus, int32_t level) {
    WorldEntity* character = player->character.ResolveAndTouch();
    if (player->active == 0 || character == nullptr || cue == 0 || !CanPlay(player, cue, level)) return;
    // CanPlay also says yes beside a yielding or departing cue without stopping it; this ends that
    // one before its handle is overwritten.
    Stop(player);
    const uint64_t played = Remapped(player, cue);
    CueEntity* entity = CueEntity::SpawnFor(played, character, kCueAttachMode);
    player->currentCue = EntityHandle::FromEntity(entity);
    player->level = level;
    // Keeps the remapped id, so it may differ from the cue the caller asked for.
    player->last = Played{played, stimulus, level};
    ++player->playCount;
    g_started.fetch_add(1, std::memory_order_relaxed);
    if (stimulus == 0) return;
    WorldEntity* source = StimulusSource(character, stimulus);
    if (source == nullptr) return;
    // The position is always the speaker's, even where the source is the linked character.
    StimulusRing::PostAtPosition(stimulus, character->transform.position, EntityHandle::FromEntity(source),
                                 kCueStimulusValue, nullptr);
}

// Touches this player alone: the pending cue, the shared speaking flag and the cooldown stay.
void CuePlayer::Stop(CuePlayer* player) {
    CueEntity::End(CueEntity::Resolve(player->currentCue));
    player->currentCue = EntityHandle{};
    player->level = 0;
}

bool CuePlayer::Notify(CuePlayer* player, uint64_t /*a*/, uint64_t /*b*/, uint64_t /*c*/) {
    // A handle with a slot that no longer resolves means a cue that ended by itself. A handle that
    // never named one has no slot and gives false, and as the handle is then emptied, each end is
    // reported once.
    if (player->currentCue.slot == nullptr || player->currentCue.Resolve() != nullptr) return false;
    player->currentCue = EntityHandle{};
    player->level = 0;
    return true;
}

void CuePlayer::StopAll(CuePlayer* player) {
    // Ends this player's cue only, but the two resets below it reach every player.
    Stop(player);
    speakingFlag = 0;
    cueCooldownStamp = kNeverTime;
}

void CuePlayer::AdoptCue(CuePlayer* player, const EntityHandle& cue, int32_t level) {
    // A cue that no longer lives leaves the running one in place.
    if (cue.Resolve() == nullptr) return;
    // Stop empties the player's own handle before the new one is copied, so the argument must not
    // refer to that same handle.
    Stop(player);
    player->currentCue = cue;
    player->level = level;
}

void CuePlayer::AdoptCueWithItemCheck(CuePlayer* player, const EntityHandle& cue, int32_t level) {
    AdoptCue(player, cue, level);
    const Character* character = Character::Cast(player->character.Resolve());
    // The wait begins by the held item but ends by the use item: the updates hold still until
    // GetUseItem gives null.
    if (character != nullptr && character->GetHeldItem() != nullptr) player->heldItemWait = 1;
}

void CuePlayer::UpdateSituational(CuePlayer* player) {
    Character* character = LiveCharacter(player);
    if (player->active == 0 || character == nullptr || player->cueTable == nullptr) return;
    // The return comes before the pending cue is taken, so a cue requested during the wait is
    // still there when it ends.
    if (player->heldItemWait != 0) {
        if (character->GetUseItem() != nullptr) return;
        player->heldItemWait = 0;
    }
    uint64_t cue = player->pendingCue;
    // Taken once whether or not it gets to play; a pending cue that CanPlay refuses is not tried
    // again.
    player->pendingCue = 0;
    int32_t level = 0;
    uint64_t stimulus = 0;
    bool holdReport = false;
    // A blocked character chooses nothing itself, yet a pending cue still goes through, at level 0
    // and without a stimulus.
    if (cue == 0 && !character->IsActionBlocked()) {
        QuietDownWhenIdle(character);
        const uint64_t quiet = Word(player, CueTableRecord::kQuiet);
        // A locked state silences the usual choice only if the table has a quiet word; with none,
        // the character chooses as if it were not locked.
        if (!character->IsStateLocked() || quiet == 0) {
            cue = CueOfModule(player, character->pendingModuleIndex, &stimulus, &holdReport);
            if (cue == 0) cue = DefaultCue(player, character, &stimulus, &level);
        } else {
            cue = quiet;
        }
        const int32_t module = character->pendingModuleIndex;
        if (cue == 0 && (module == 50 || module == 51)) cue = Word(player, CueTableRecord::kModule50Fallback);
    }
    // Play asks CanPlay again; by then an interrupted cue is already stopped, so the second answer
    // agrees with the first.
    if (cue != 0 && CanPlay(player, cue, level)) Play(player, cue, stimulus, level);
    KeepCueEffect(player, character, kCueEffect, holdReport);
    CueListener::SetCurrentCue(static_cast<CueListener*>(character->GetCueListener()),
                               player->currentCue.Resolve());
}

void CuePlayer::UpdateByMode(CuePlayer* player) {
    Character* character = LiveCharacter(player);
    if (player->active == 0 || character == nullptr || player->modeCues == nullptr) return;
    if (player->heldItemWait != 0) {
        if (character->GetUseItem() != nullptr) return;
        player->heldItemWait = 0;
    }
    uint64_t cue = player->pendingCue;
    player->pendingCue = 0;
    // Mode cues run at level 0, so they replace one another but never a running cue adopted at a
    // higher level that does not yield.
    if (cue == 0 && !character->IsActionBlocked()) cue = ModeCue(player, ModeCueIndex(character));
    if (cue != 0 && CanPlay(player, cue, 0)) Play(player, cue, kModeStimulus, 0);
    KeepCueEffect(player, character, kModeCueEffect, false);
    CueListener::SetCurrentCue(static_cast<CueListener*>(character->GetCueListener()),
                               player->currentCue.Resolve());
}

void CuePlayer::UpdateSimple(CuePlayer* player) {
    WorldEntity* entity = player->character.Resolve();
    if (player->active == 0 || FamilyAEntity::Cast(entity) == nullptr || player->modeCues == nullptr) return;
    uint64_t cue = player->pendingCue;
    player->pendingCue = 0;
    // Uses the first entry whatever the mode or motion, and the held-back bit does not stop a
    // pending cue. Unlike the other updates, this one keeps no effect and informs no listener.
    if (cue == 0 && (entity->flags2 & kHoldsCuesBack) == 0) cue = ModeCue(player, 0);
    if (cue != 0 && CanPlay(player, cue, 0)) Play(player, cue, kModeStimulus, 0);
}

uint64_t CuePlayer::StartedCount() {
    return g_started.load(std::memory_order_relaxed);
}

void CuePlayer::ResetCounts() {
    g_started.store(0, std::memory_order_relaxed);
    // With the turns at 0 the remap keys are handed out in the same order again, and the emptied
    // references are bound anew by the next player that needs them.
    g_cueTableTurn = 0;
    g_cueTableTurnB = 0;
    g_modeListTurn = 0;
    NamedRef::InitEmpty(&g_cueTables);
    NamedRef::InitEmpty(&g_modeLists);
}

void SetCueCooldownFor(GameTime now, float seconds) {
    // Raised along with the cooldown, the flag outlasts it: it falls only when a later
    // QuietDownWhenIdle finds the time passed and the team without an alert entry, or through
    // StopAll or a new set-up.
    speakingFlag = 1;
    // Seconds from a script beyond the clock's range are held at its far end, never overflowed.
    cueCooldownStamp = now + SecondsToClockTicks(seconds);
}
