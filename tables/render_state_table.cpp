/*
 * Creates the built-in pipeline states during static initialisation and keeps them in one array,
 * in the order of the Create calls. Describe turns a target list and a depth format into a
 * description, a builder adjusts it where needed, and Create packs the program ids and takes the
 * next array place through g_next. The last two builders fill the shared sub-states and the
 * program set instead. The getters build nothing themselves, so static initialisers in other units
 * must not count on filled tables.
 */
#include "tables/render_state_table.h"

#include <initializer_list>

namespace {

// DXGI format codes of the targets and depth buffers.
constexpr int32_t kRgba16Float = 10;
constexpr int32_t kRgba16Uint = 12;
constexpr int32_t kRg32Uint = 17;
constexpr int32_t kR11G11B10Float = 26;
constexpr int32_t kRgba8Unorm = 28;
constexpr int32_t kRg16Float = 34;
constexpr int32_t kR16Float = 54;
constexpr int32_t kR8Uint = 62;
constexpr int32_t kFrameImageFormat = 101;
constexpr int32_t kDepth32Stencil8 = 20;
constexpr int32_t kDepth32 = 40;
constexpr int32_t kDepth16 = 55;

constexpr uint8_t kWriteAll = 15;

// The builders make exactly 37 Create calls, which fills the array; adding a state means raising
// kBuiltInRenderStateCount with it.
RenderStateObject g_states[kBuiltInRenderStateCount] = {};
int32_t g_next = 0;
SharedRenderSubStates g_shared;
ProgramIdSet g_programSet = {};

struct Targets {
    int32_t firstSlot;
    std::initializer_list<int32_t> formats;
};

RenderStateDesc Describe(Targets targets, int32_t depthFormat) {
    RenderStateDesc desc;
    desc.depthFormat = depthFormat;
    // Slots fill upwards from firstSlot: {3, {34, 10, 54}} sets slots 3, 4 and 5, and the others
    // keep the description's defaults. firstSlot plus the list's length must stay within the slot
    // array.
    int32_t slot = targets.firstSlot;
    for (int32_t format : targets.formats) {
        desc.targetFormats[slot] = format;
        desc.targets[slot].writeMask = kWriteAll;
        ++slot;
    }
    return desc;
}

void Create(std::initializer_list<int32_t> programs, const RenderStateDesc& desc,
            uint8_t kind = kRenderStateKind) {
    ProgramIdList list = {};
    for (int32_t id : programs) {
        // Ids beyond the capacity are left out of the state's list, so keep each list within it.
        if (list.count < ProgramIdList::kCapacity) list.ids[list.count++] = id;
    }
    RenderStates::Create(&g_states[g_next++], list, desc, 0, kind, 0);
}

void BuildFrameImageState() {
    RenderStateDesc desc = Describe({0, {kFrameImageFormat}}, kDepth32Stencil8);
    desc.flags = 0xe000;
    Create({55}, desc);
}

void BuildDepthStencilOnlyState() {
    RenderStateDesc desc = Describe({0, {}}, kDepth32Stencil8);
    desc.flags = 0xa000;
    Create({31}, desc);
}

// Three variants for the same programs: the first and third differ only in slot 2's preset, and
// the second has one target instead of two.
void BuildThreeTargetVariants() {
    Create({44, 45, 46}, Describe({0, {kR11G11B10Float, kRg16Float}}, kDepth32Stencil8));
    Create({44, 45, 46}, Describe({0, {kR11G11B10Float}}, kDepth32Stencil8));
    RenderStateDesc third = Describe({0, {kR11G11B10Float, kRg16Float}}, kDepth32Stencil8);
    third.slotPresets[2] = 0;
    Create({44, 45, 46}, third);
}

void BuildUnormTargetStates() {
    Create({56}, Describe({0, {kRgba8Unorm}}, 0));
    Create({57}, Describe({0, {kRgba8Unorm}}, 0));
}

void BuildTwoTargetState() {
    Create({6}, Describe({0, {kR11G11B10Float, kRgba16Float}}, kDepth32Stencil8));
}

void BuildUintTargetPair() {
    Create({15, 16}, Describe({0, {}}, kDepth32Stencil8));
    Create({17, 18}, Describe({0, {kRg32Uint}}, kDepth32Stencil8));
}

void BuildMixedDepthPair() {
    Create({35, 36, 37}, Describe({0, {kR11G11B10Float, kRg16Float}}, kDepth32Stencil8));
    Create({35, 36, 37}, Describe({0, {kRgba16Float}}, kDepth32));
}

void BuildSevenTargetState() {
    Create({11, 12, 13}, Describe({0,
                                   {kRgba16Uint, kRgba16Uint, kR8Uint, kRg16Float, kR11G11B10Float,
                                    kR11G11B10Float, kRgba16Uint}},
                                  kDepth32Stencil8));
}

// Five depth-tested states of one program each, no targets.
void BuildLoopStates() {
    for (int32_t i = 0; i < 5; ++i) Create({61 + i}, Describe({0, {}}, kDepth32));
}

void BuildDepthOnlyPrograms() {
    Create({24, 25}, Describe({0, {}}, kDepth32Stencil8));
    Create({27}, Describe({0, {}}, kDepth32Stencil8));
    Create({28}, Describe({0, {}}, kDepth32Stencil8));
}

void BuildPresetZeroState() {
    RenderStateDesc desc = Describe({0, {kR11G11B10Float, kRg16Float}}, kDepth32Stencil8);
    desc.slotPresets[2] = 0;
    Create({32, 33, 34}, desc);
}

// Three pairs; the second of each pair has slot 2's preset at 0.
void BuildPairedStates() {
    const int32_t programs[6] = {19, 19, 20, 20, 22, 22};
    for (int32_t i = 0; i < 6; ++i) {
        // The pair for program 19 has no targets, the other two pairs have two. At i = 3 this
        // gives program 20, two targets and, below, preset 0.
        RenderStateDesc desc =
            i < 2 ? Describe({0, {}}, kDepth32) : Describe({0, {kR11G11B10Float, kRg16Float}}, kDepth32);
        desc.count = 5;
        if (i % 2 == 1) desc.slotPresets[2] = 0;
        Create({programs[i]}, desc);
    }
}

void BuildHalfFloatPairState() {
    Create({26}, Describe({0, {kRgba16Float, kRgba16Float}}, kDepth32));
}

void BuildDepthFormatStates() {
    // Repeated depth formats still create separate states: the first and fourth descriptions are
    // equal, but each has its own array place.
    for (int32_t depth : {kDepth16, kDepth32, kDepth32Stencil8, kDepth16, kDepth32})
        Create({5}, Describe({0, {}}, depth));
}

void BuildUpperSlotStates() {
    Create({50}, Describe({3, {kRg16Float, kRgba16Float, kR16Float}}, 0), 14);
    RenderStateDesc second = Describe({3, {kRg16Float, kRgba16Float, kR16Float}}, 0);
    second.slotPresets[4] = 18;
    Create({50}, second, 14);
    // Five formats from slot 3 reach slot 7, so a description needs at least eight slots.
    Create({50}, Describe({3, {kR11G11B10Float, kR11G11B10Float, kRg16Float, kRgba16Float, kRg16Float}}, 0),
           16);
}

void BuildSharedSubStates() {
    g_shared = SharedRenderSubStates{};
    for (uint32_t& companion : g_shared.targetCompanions) companion = 0;
}

void BuildProgramIdSet() {
    g_programSet.kind = 2;
    // id / 64 picks the word and id % 64 the bit, so 53 sets bit 53 of word 0; all eight ids are
    // below 64 and word 1 stays 0. The one must be 64 bits wide, as a 32-bit value cannot be
    // shifted by 53.
    for (int32_t id : {53, 47, 38, 39, 40, 41, 42, 43})
        g_programSet.bits[id / 64] |= uint64_t{1} << (id % 64);
}

// The call order fixes each state's index: BuildPresetZeroState yields index 21 because 21 states
// come before it. A builder inserted in the middle shifts all later indices.
bool BuildRenderStates() {
    BuildFrameImageState();
    BuildDepthStencilOnlyState();
    BuildThreeTargetVariants();
    BuildUnormTargetStates();
    BuildTwoTargetState();
    BuildUintTargetPair();
    BuildMixedDepthPair();
    BuildSevenTargetState();
    BuildLoopStates();
    BuildDepthOnlyPrograms();
    BuildPresetZeroState();
    BuildPairedStates();
    BuildHalfFloatPairState();
    BuildDepthFormatStates();
    BuildUpperSlotStates();
    BuildSharedSubStates();
    BuildProgramIdSet();
    return true;
}

// Defined after the objects the builders write, so that their own initialisers have already run
// and cannot overwrite the results.
const bool g_built = BuildRenderStates();

}  // namespace

RenderStateObject* GetBuiltInRenderStates() {
    (void)g_built;
    return g_states;
}

const SharedRenderSubStates& GetSharedRenderSubStates() {
    return g_shared;
}

const ProgramIdSet& GetProgramIdSet() {
    return g_programSet;
}
