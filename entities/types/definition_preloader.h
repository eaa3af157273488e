#pragma once

// Definition preloaders: two state machines, made at start-up and ticked every frame, that load
// what a requested definition needs (its named resources and its dependencies' and children's),
// wait until all of it is ready, tell the player's character to use it, watch that the player
// still has it and release the previous definition's resources. Beside them the apply
// operation the options code offers for any character.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/data/resource_manager.h"
#include "engine/tick/state_runner.h"
#include "engine/world/entity.h"

// Up to 1500 references, in order.
struct ResourceRefList {
    static constexpr int32_t kCapacity = 1500;
    NamedResourceRef refs[kCapacity];
    int32_t count;
    bool overflowed;

    static void Append(ResourceRefList* list, const NamedResourceRef& ref);
};

// The request the apply message carries: the engine's defaults with the definition to use.
struct DefinitionApplyRequest {
    uint64_t definition;
    uint32_t flags;
    float blend;
};

class DefinitionPreloader {
public:
    static constexpr uint64_t kLoadingState = 0xb59d68ed12d46377;
    static constexpr uint64_t kActiveState = 0xa45a194b58837e4f;
    static constexpr uint64_t kApplyMessage = 0x3b79eeb1da53df73;
    static constexpr int32_t kTickOrder = 36;

    DefinitionPreloader();
    ~DefinitionPreloader();
    DefinitionPreloader(const DefinitionPreloader&) = delete;
    DefinitionPreloader& operator=(const DefinitionPreloader&) = delete;

    static void Request(DefinitionPreloader* preloader, uint64_t id);
    static void SendApply(DefinitionPreloader* preloader);
    static void SwitchToActive(DefinitionPreloader* preloader);
    static void SwitchToIdle(DefinitionPreloader* preloader);
    static void SwitchToLoading(DefinitionPreloader* preloader);
    // What the current state handles: the list of the current definition (else the pending
    // one); false before the first state.
    static bool CollectStateResources(const DefinitionPreloader* preloader, ResourceRefList* list);
    // Service 1's clock record, which the states hand out; null without service 1.
    static const GameTime* StateTimeRecord();

    StateRunner runner;
    uint64_t currentId = 0;
    uint64_t pendingId = 0;
};

// The run's two preloaders.
struct PreloaderSet {
    static constexpr uint32_t kCapacity = 2;
    uint32_t count;
    uint32_t capacity;
    DefinitionPreloader** items;

    static void Create(PreloaderSet* set);
    // Every preloader in order: its pending switch, then its current state's tick.
    static void Tick(PreloaderSet* set);
    static bool AnyLoading(const PreloaderSet* set);
    static void Destroy(PreloaderSet* set);
};
PreloaderSet* GetPreloaderSet();

// What the definition needs, appended to the list.
void BuildResourceList(uint64_t id, ResourceRefList* list);
void RequestResources(uint64_t id);
// False at the first reference that is not ready; true for an empty list.
bool ResourcesReady(uint64_t id);
void ReleaseResources(uint64_t id);
// The name table's text for the id, or the id as hex text; null only for 0.
const char* DefinitionIdToText(uint64_t id);

// What the preloaders ask of the character class, which lies above this folder: the entity the
// character keeps under a key (empty when none; unregistered: none) and the options apply.
struct PreloaderHooks {
    EntityHandle (*findKeyedEntity)(const WorldEntity* character, uint64_t key) = nullptr;
    void (*applyEntry)(WorldEntity* character, uint64_t entryId) = nullptr;
};
bool RegisterPreloaderHooks(const PreloaderHooks& hooks);
// The entity the character keeps under the key by the registered hook; empty without one.
EntityHandle FindKeyedEntityByHook(const WorldEntity* character, uint64_t key);
// Hands the entry to the character's options; false always, as the options code expects.
bool ApplyEntryToCharacter(WorldEntity* character, uint64_t entryId);

class PropertyTree;

// The start-up data's definitions to preload ("preloadDefinitions" records): {"key", "resource"
// (the resource name), "alternative", "name", "dependencies": [names], "request": true to have
// the first preloader load it}.
namespace PreloadDefinitions {
bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused);
void Reset();
}  // namespace PreloadDefinitions

struct PreloaderCounts {
    int32_t ticks;  // PreloaderSet::Tick runs
    int32_t requests;
    int32_t loaded;   // loading states that found everything ready
    int32_t applied;  // apply messages sent
    int32_t released;
};
PreloaderCounts GetPreloaderCounts();
void ResetPreloaderCounts();
