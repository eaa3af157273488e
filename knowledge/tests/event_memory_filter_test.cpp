/*
 * Checks ShouldProcessEntity against its inputs: the gameplay switch of the registered application
 * state, a flag on the character, and a keyed value or a registered type on the entity. A table
 * starts from one passing combination and spoils one input per row; the checks after it cover null
 * arguments, the type exemption and an entity without keyed values.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "engine/core/app_state_base.h"
#include "engine/core/services.h"
#include "engine/world/keyed_values.h"
#include "knowledge/event_tracker.h"

namespace {

constexpr uint64_t kProcessKey = 0xc5ac6809f76060d9;

// An entity of one of the four types whose events are always processed.
class AlwaysProcessed : public WorldEntity {
public:
    static ClassDescriptor* Descriptor() {
        static ClassDescriptor descriptor{};
        // The static initialiser registers the descriptor once, however many entities ask for it,
        // and before the first caller receives it.
        static const bool registered = [] {
            TypeRegistry::Register(&descriptor, nullptr, 0x29306a49de3afe22, nullptr, 0, 0);
            return true;
        }();
        (void)registered;
        return &descriptor;
    }
    AlwaysProcessed() { typeRecord = TypeRegistry::RecordOf(Descriptor()); }
};

// The switch, the character's event-memory flag and the entity's keyed value each decide.
TEST(EventMemoryFilter, NeedsGameplayTheEventMemoryFlagAndTheEntitysKeyedValue) {
    AppStateBase app;
    ServiceLocator::Register(0, &app, sizeof(app));
    Character character;
    character.baseFlags |= 0x04;
    Character other;
    EntityKeyedValues values;
    static_cast<WorldEntity&>(other).keyedValues = &values;
    struct Case {
        const char* what;
        uint8_t gameplay;
        uint8_t flags;
        bool keyed;
        uint8_t value;
        bool processed;
    };
    const Case cases[] = {
        {"keyed true", 1, 0x04, true, 1, true},       {"keyed false", 1, 0x04, true, 0, false},
        {"no key", 1, 0x04, false, 0, false},         {"gameplay off", 0, 0x04, true, 1, false},
        {"no event memory", 1, 0x00, true, 1, false},
    };
    for (const Case& c : cases) {
        app.gameplaySwitch = c.gameplay;
        character.baseFlags = c.flags;
        // Empties the values so that a key set by an earlier row cannot satisfy the "no key" row.
        values.count = 0;
        if (c.keyed) EntityKeyedValues::Set(&values, kProcessKey, c.value);
        EXPECT_EQ(ShouldProcessEntity(&character, &other), c.processed) << c.what;
    }
    EXPECT_FALSE(ShouldProcessEntity(&character, nullptr));
    EXPECT_FALSE(ShouldProcessEntity(nullptr, &other));
    // The last row left the flags at 0, which alone would refuse everything below.
    character.baseFlags = 0x04;
    AlwaysProcessed typed;
    EXPECT_TRUE(ShouldProcessEntity(&character, &typed)) << "its type, without a keyed value";
    EXPECT_FALSE(ShouldProcessEntity(&character, &character)) << "a character is none of the four";
    static_cast<WorldEntity&>(other).keyedValues = nullptr;
    EXPECT_FALSE(ShouldProcessEntity(&character, &other)) << "no keyed values";
    // The registered state is a local, so it is withdrawn before it goes out of scope.
    ServiceLocator::Register(0, nullptr, 0);
}

}  // namespace
