#pragma once

// What a character tells the platform's services about an event record it takes: the pair of
// keyed statistics events and the record itself for the event-sequence tracker. The platform
// registers both before main; until it does, nothing is told.

#include <cstdint>

class Character;
class EventMessage;
struct StatsService;

struct EventRecordServices {
    void (*sendTwoKeyedEvents)(StatsService* service, int32_t value) = nullptr;
    void (*onEventRecord)(const EventMessage* record) = nullptr;
};

// Returns true so that a static initialiser can register.
bool SetEventRecordServices(const EventRecordServices& services);
const EventRecordServices& GetEventRecordServices();

// The step a character class adds after the base's statistics of an event record; it runs for
// every character and looks for its own class. One class registers it at start-up.
using EventRecordClassStep = void (*)(Character* character, const EventMessage* record);
bool SetEventRecordClassStep(EventRecordClassStep step);
