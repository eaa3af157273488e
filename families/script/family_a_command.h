#pragma once

// The command record of entity family A: built on the stack (cleared, then Init), handed by
// value to an entity's command operation, and kept whole in the entity's command queue.

#include <cstdint>

#include "engine/navigation/node_ref.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class FamilyAEntity;
class FixedString;
struct KeyedObject;

struct FamilyACommand {
    static constexpr int32_t kNoCommand = -1;
    static constexpr int32_t kHalt = 0;
    static constexpr int32_t kNodeA = 1;
    static constexpr int32_t kNodeB = 2;
    static constexpr int32_t kPoint = 3;
    static constexpr int32_t kRelative = 4;
    static constexpr int32_t kPointAlternate = 5;
    static constexpr int32_t kValue = 6;
    static constexpr int32_t kSuspend = 7;
    static constexpr int32_t kNoObjectId = -1;

    Vec4 target;
    NodeRef node;
    int32_t nodeMode;
    float nodeValue;
    NodeRef endNode;
    int32_t nodeParam;
    int32_t kind;
    uint64_t value;
    int32_t mode;
    float scalar;
    EntityHandle other;
    uint64_t object;
    int32_t objectId;
    uint8_t objectFlag;
    uint64_t stamp;
    EntityHandle player;
    int32_t playerIndex;

    // The defaults every builder starts from: no command.
    static FamilyACommand* Init(FamilyACommand* command);
    // One display text per kind 0 to 7, another for any other value.
    static const char* KindName(int32_t kind);
    // Appends one debug line: stamp and kind, then the nodes it names or else its target.
    static void Describe(const FamilyACommand* command, FixedString* text);

    static void SetKind(FamilyACommand* command, int32_t kind);
    static void SetValue(FamilyACommand* command, int32_t kind, uint64_t value, int32_t mode, float scalar);
    static void SetPointTarget(FamilyACommand* command, int32_t kind, const Vec4& position, int32_t mode,
                               float scalar);
    static void SetObjectTarget(FamilyACommand* command, int32_t kind, const Vec4& position, int32_t mode,
                                float scalar, uint64_t object);
    static void SetKeyedObjectTarget(FamilyACommand* command, int32_t kind, const Vec4& position,
                                     int32_t mode, float scalar, KeyedObject* keyed, uint8_t flag);
    static void SetRelativeTarget(FamilyACommand* command, int32_t kind, const Vec4& value16,
                                  const EntityHandle& other, int32_t mode, float scalar);
    static void SetPlayer(FamilyACommand* command, const WorldEntity* controller, int32_t slot);
    // A node command toward the node filed under `nodeObject`; without a navigation agent, or
    // with a node object the graph does not know, one error line and kind -1. A null node
    // object takes the agent's current node, with mode 0.
    static void SetNodeTarget(const FamilyAEntity* entity, FamilyACommand* command, int32_t kind,
                              uint64_t nodeObject, int32_t param, int32_t mode, uint64_t value);
};
static_assert(sizeof(FamilyACommand) == 144);
