/*
 * Sends an entity's event out three ways: first as a named message, then as a record on the global
 * queue, and last to the recorder's listener if the recorder switch is on. The short overload pads
 * the unused values with the empty value and calls the full one. The settings object is shared
 * state, and its switch is read at each post.
 */
#include "world/entity_events.h"

#include "engine/core/assert.h"
#include "engine/events/event_record.h"
#include "world/world_entity_manager.h"

namespace {

// Built by static initialisation; its destructor runs at exit.
EventRecorderSettings g_recorderSettings;

}  // namespace

const EventRecorderSettings& GetEventRecorderSettings() {
    return g_recorderSettings;
}

bool EventRecorderSwitch() {
    return (g_recorderSettings.second >> EventRecorderSettings::kSwitchShift) != 0;
}

// Rewrites the whole top byte and keeps the lower 24 bits, so 0x1000000 becomes 0 when switched
// off.
void SetEventRecorderSwitch(bool on) {
    const uint32_t low = g_recorderSettings.second & ((1u << EventRecorderSettings::kSwitchShift) - 1u);
    g_recorderSettings.second = low | (on ? 1u << EventRecorderSettings::kSwitchShift : 0u);
}

void PostEntityEvent(WorldEntityManager* /*manager*/, uint64_t eventKey, const EntityHandle* subject,
                     const TypedValue* first, const TypedValue* second, const TypedValue* third,
                     const TypedValue* fourth) {
    TypedValue reply;
    SendNamedMessage(&reply, EntityHandle{}, eventKey, *subject, *first, *second, *third, *fourth);

    // Resolved after the message went out, so an entity that stops resolving while the message is
    // handled is recorded with subject id 0.
    const WorldEntity* entity = subject->Resolve();
    const TypedValue subjectId = TypedValue::MakeKey(entity != nullptr ? entity->scriptId : 0, ValueTag::Key);
    EventRecord record;
    record.key = eventKey;
    record.subject = *subject;
    EventArg::CopyConstruct(&record.value, &EmptyTypedValue());
    EventRecord::Init(&record, subjectId, *first, *second, *third);
    // Init takes only three values; the fourth goes into the next slot, and 15 is the last index
    // that fits.
    if (record.argCount >= EventRecord::kMaxArgs)
        AssertFail("argCount < 16", "an event record holds at most 16 arguments");
    record.args[record.argCount++] = *fourth;

    EventQueue::Post(GetGlobalMessageQueue(), 0, &record);
    if (EventRecorderSwitch()) {
        if (EventRecorder* recorder = EventRecorder::Get()) {
            if (EventRecordListener* listener = EventRecorder::GetListener(recorder))
                listener->OnEvent(&record, 0);
        }
    }
    Event::Destroy(&record);
}

void PostEntityEvent(uint64_t eventKey, const EntityHandle& subject, const TypedValue& argument) {
    const TypedValue& empty = EmptyTypedValue();
    PostEntityEvent(GetWorldEntityManager(), eventKey, &subject, &argument, &empty, &empty, &empty);
}
