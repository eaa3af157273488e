#pragma once

// The frame snapshot: phase 6 copies into the frame record, and into frame memory (heaps 85
// and 86, never freed block by block), everything the render side reads while the game side
// goes on with the next frame: the clock values, the settings block, the views, the player's
// state, the render-path bytes and the engine's per-frame lists.

#include <cstdint>

struct FrameRecord;
struct RenderSettingsBlock;
struct RenderViewOptions;

void BuildFrameSnapshot(FrameRecord* record);

// Marks one object of the world's attached object lists: each entity's largest priority (all
// ones below 0, the lower index winning a tie), then the smallest of those over the entities
// (a later entity winning a tie); an entity whose list holds no object yields no object with
// the lowest value. The pick's description gets kMarkedObjectBit.
void ChooseMarkedObject(FrameRecord* record);
constexpr uint32_t kMarkedObjectBit = 0x80000;
// Up to four highlight entries: carried over from the last frame, then set B's characters of
// variant D and set G's other characters whose state flags carry kHighlightStateBit.
void CollectHighlightedEntities(FrameRecord* record);
constexpr uint64_t kHighlightStateBit = 0x10;
constexpr uint8_t kHighlightMarked = 3;
constexpr uint8_t kHighlightVariant = 2;
constexpr uint8_t kHighlightOther = 4;
// The player character's state: its kind, timers, model values, direction, bones and the box
// of its linked object.
void CapturePlayerState(FrameRecord* record);
constexpr uint64_t kPlayerKindId = 0xb78dfc2e510485db;
constexpr uint64_t kSecondPlayerBone = 0xe58d5bbaa07431f2;
constexpr uint64_t kInterfaceTag = 0xb05f8bdc266380cd;
constexpr uint32_t kBoxDebugColour = 0xffb268ff;
// Job entry: refreshes the output capability (the argument is not used).
void RefreshOutputCapability(uint64_t argument);
uint32_t ComputeDetailCount(const RenderViewOptions* view, const RenderSettingsBlock* settings);

// The output size every snapshot stores, and the view factors.
constexpr uint32_t kOutputWidth = 1920;
constexpr uint32_t kOutputHeight = 1080;
constexpr float kViewFactor = 0.7f;
constexpr float kSpecialViewFactor = 0.01f;
constexpr uint64_t kRegistryKeys[2] = {0xddfda3be0aeb2511, 0x3b0eb6ba2d8acb0d};
