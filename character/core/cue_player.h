#pragma once

// A character's cue player: it picks the cue for the character's situation from its cue
// table, spawns the cue's entity, keeps at most one cue running, lets louder cues interrupt
// quieter ones, and posts the cue's stimulus for listeners. The shared state (whether
// someone speaks, the cue cooldown) is one for all players.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"

class Character;
struct CueRecord;

// A cue table: cue ids by situation at fixed words, and the remap keys players take in turn.
struct CueTableRecord {
    static constexpr int32_t kWordCount = 26;
    enum Word : int32_t {
        kModule59 = 0,
        kModule57 = 1,
        kModule13 = 2,  // also the default for a record that is neither confirmed nor suspected
        kViewOption = 3,
        kModule14 = 4,
        kModule20 = 5,
        kModule50Fallback = 6,
        kModule26 = 7,
        kModule58 = 8,
        kPlainDefault = 9,
        kModule50 = 10,
        kAlternativeDefault = 11,
        kQuiet = 12,
        // The cues a variant-A character plays on its lifecycle events and state changes.
        kStateCue = 13,
        kSecondStateCue = 14,
        kThirdCue = 15,
        kFourthCue = 16,
        kPresetCue = 17,
        kComponentCue = 18,
        kTransitionCue = 19,
        kRemovalCue = 20,
        kEntryCue = 21,  // spawned as the character enters the world
        kGroup = 25,
    };
    uint64_t words[kWordCount];
    const uint64_t* remapKeys;
    int32_t remapCount;
};

// A mode cue list: cue ids by mode, and the remap keys players take in turn.
struct ModeCueList {
    const uint64_t* cues;
    int32_t cueCount;
    const uint64_t* remapKeys;
    int32_t remapCount;
};

// A named registry of cue records: sorted keys with their records beside them.
struct CueRegistryTable {
    int32_t count;
    const uint64_t* keys;
    const void* const* records;

    // The record of the key (binary search over signed keys), or null.
    static const void* Find(const CueRegistryTable* table, uint64_t key);
};

struct CuePlayer {
    static constexpr uint64_t kCueTablesRegistry = 0x4964c17d75989083;
    static constexpr uint64_t kModeListsRegistry = 0x70f808621dc2434c;
    static constexpr uint64_t kTeamRegistry = 0x19f52bef5e39a9af;
    static constexpr uint64_t kLookStimulus = 0xf913f0fb4eb1602d;
    // The stimulus a variant-A character posts for the character its linked id names.
    static constexpr uint64_t kLinkedStimulus = 0x9a46777ffcbf5cb0;
    // The group cue: played at this level, and its key told to the character's cue listener.
    static constexpr int32_t kGroupCueLevel = 2;
    static constexpr uint64_t kGroupCueNotice = 0xac1933dcd8a10dbe;
    // The type whose characters speak on while their one counted knowledge entry is the
    // listening entry (of this kind and key).
    static constexpr uint64_t kListeningType = 0xe0b75b19922bd249;
    static constexpr int32_t kListeningEntryKind = 4;
    static constexpr uint64_t kListeningEntryKey = 0x15e921059eff70c9;
    static constexpr int32_t kCueAttachMode = 3;

    struct Played {
        uint64_t cue = 0;
        uint64_t stimulus = 0;
        int32_t level = 0;
    };

    uint64_t cueSetKey = 0;
    EntityHandle character;
    EntityHandle currentCue;
    // Whom the character's cues are about, and how strongly (1 or 2).
    EntityHandle subject;
    int32_t subjectLevel = 0;
    uint64_t pendingCue = 0;
    uint8_t active = 0;
    int32_t level = 0;
    const uint64_t* remapKey = nullptr;  // combined into every cue id when set
    const uint64_t* modeCues = nullptr;  // modeCueCount entries
    uint8_t moduleStampFlag = 0;
    uint8_t heldItemWait = 0;
    const CueTableRecord* cueTable = nullptr;
    // What the behaviour modules read of it: the cue record the character's cue reference
    // names, and what was played last (and how often).
    const CueRecord* current = nullptr;
    Played last;
    uint32_t playCount = 0;
    // How many cues modeCues holds: a mode beyond the list plays nothing.
    int32_t modeCueCount = 0;

    static void Init(CuePlayer* player, Character* character, uint64_t key, const uint64_t* remap);
    // As Init, then the cue table of the key (binding the cue tables' registry on first use;
    // a warning and nothing more while it stays unbound); a player without a remap key takes
    // the table's next one in turn.
    static void InitFromCueTable(CuePlayer* player, Character* character, uint64_t key,
                                 const uint64_t* remap);
    // The same set-up over the cue tables with a turn of its own for the remap keys.
    static void InitFromCueTableB(CuePlayer* player, Character* character, uint64_t key,
                                  const uint64_t* remap);
    // As Init, then the mode cue list of the key (binding the mode lists' registry on first
    // use; a warning and nothing more while it stays unbound), with its own remap turn.
    static void InitFromModeList(CuePlayer* player, Character* character, uint64_t key,
                                 const uint64_t* remap);
    // The key's record looked up again: the cue table, or the mode list's cues (none when
    // the registry or the key is missing).
    static void LoadCueTable(CuePlayer* player);
    static void LoadModeList(CuePlayer* player);
    static void LoadModeListB(CuePlayer* player) { LoadModeList(player); }
    // The cue table record of the player's key, else null.
    static const CueTableRecord* GetCueSet(const CuePlayer* player);
    // The cue id as played: combined with the remap key when there is one.
    static uint64_t Remapped(const CuePlayer* player, uint64_t cue);
    // Whether a cue of the level may start now; an interrupted cue is released.
    static bool CanPlay(CuePlayer* player, uint64_t cue, int32_t level);
    // Starts the cue (its entity spawned at the character) and posts the stimulus, when given.
    static void Play(CuePlayer* player, uint64_t cue, uint64_t stimulus, int32_t level);
    static void Stop(CuePlayer* player);
    static void SetSubject(CuePlayer* player, const EntityHandle& subject, int32_t level) {
        player->subject = subject;
        player->subjectLevel = level;
    }
    static void Release(CuePlayer* player) { Stop(player); }
    // The owner's frame step with its three words: a cue whose entity is gone is let go (no
    // handle, level 0), so a quieter cue may start; true when one was.
    static bool Notify(CuePlayer* player, uint64_t a, uint64_t b, uint64_t c);
    // The developer's cue hook; a build without the cue debugger does nothing with the value.
    static void DebugHook(CuePlayer* player, uint64_t value) { (void)player, (void)value; }
    // As Stop, and no one speaks: the cooldown is never.
    static void StopAll(CuePlayer* player);
    // Takes over a live cue entity at the level.
    static void AdoptCue(CuePlayer* player, const EntityHandle& cue, int32_t level);
    // As AdoptCue; the player then waits while the character holds an item.
    static void AdoptCueWithItemCheck(CuePlayer* player, const EntityHandle& cue, int32_t level);
    // Once per update of the character: picks the cue for its situation and plays it.
    static void UpdateSituational(CuePlayer* player);
    // Once per update: the pending cue, else the mode list's cue for the global mode and
    // whether the character moves, at level 0 with the mode stimulus.
    static constexpr uint64_t kModeStimulus = 0x5d2a8f0c31e4b967;
    static constexpr uint64_t kModeCueEffect = 0x9f1f32b72df00648;
    static void UpdateByMode(CuePlayer* player);
    // For a family-A speaker: the pending cue, else the list's first cue unless the entity
    // holds its cues back (bit 6 of its second flag byte).
    static void UpdateSimple(CuePlayer* player);

    // Cues started by every player since start-up (or ResetCounts).
    static uint64_t StartedCount();
    static void ResetCounts();
};

// Shared by all cue players.
extern uint8_t speakingFlag;
// The global cue switch: while on, a listening-type character stops speaking once its
// listening entry is not its only one (on by default).
extern uint8_t cueSwitch;
extern GameTime cueCooldownStamp;
extern uint32_t holdReportId;

// Someone speaks, and no one else starts before now + seconds on the character clock.
void SetCueCooldownFor(GameTime now, float seconds);
