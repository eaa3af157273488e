/*
 * Declares the numbered module classes that add nothing to the base but a name, and the function
 * that builds a module from its slot number. Each class passes a fixed text to the BehaviourModule
 * constructor and overrides no operation, so calls through a base pointer run the base versions.
 * Kinds 20, 25, 34, 40, 53 and 55 have no class here, since their own headers are included above
 * the list, and kind 0 is likewise declared in a header of its own. BuildBehaviourModule connects
 * a number to its class, so a number missing from its switch is never built, even if a class for
 * it stands here.
 */
#pragma once

// The module kinds whose own behaviour comes with later work: each has its name and the base
// operations, so a type that lists its kind gets a module that never activates. Each class here
// is completed in place when its kind is written.

#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "behaviour/modules/behaviour_module20.h"
#include "behaviour/modules/behaviour_module25.h"
#include "behaviour/modules/behaviour_module34.h"
#include "behaviour/modules/behaviour_module40.h"
#include "behaviour/modules/behaviour_module53.h"
#include "behaviour/modules/behaviour_module55.h"

// The pattern for the classes below: a constructor without arguments, which the builder's template
// needs, and no members. Behaviour is added by overriding base operations such as CanActivate,
// Update, Activate and End, as BehaviourModule0 does. A member added here starts in a block that
// was zeroed before the constructor ran.
class BehaviourModule1 : public BehaviourModule {
public:
    // The text is only a label, which BehaviourModuleTable::GetModuleName hands out later. The
    // slot number reaches the module separately, through BehaviourModule::Init: a build for slot 1
    // gives an object named "module 1", and Init is then called with 1.
    BehaviourModule1() : BehaviourModule("module 1") {}
};
class BehaviourModule2 : public BehaviourModule {
public:
    BehaviourModule2() : BehaviourModule("module 2") {}
};
class BehaviourModule3 : public BehaviourModule {
public:
    BehaviourModule3() : BehaviourModule("module 3") {}
};
class BehaviourModule4 : public BehaviourModule {
public:
    BehaviourModule4() : BehaviourModule("module 4") {}
};
class BehaviourModule5 : public BehaviourModule {
public:
    BehaviourModule5() : BehaviourModule("module 5") {}
};
class BehaviourModule6 : public BehaviourModule {
public:
    BehaviourModule6() : BehaviourModule("module 6") {}
};
class BehaviourModule7 : public BehaviourModule {
public:
    BehaviourModule7() : BehaviourModule("module 7") {}
};
class BehaviourModule8 : public BehaviourModule {
public:
    BehaviourModule8() : BehaviourModule("module 8") {}
};
class BehaviourModule9 : public BehaviourModule {
public:
    BehaviourModule9() : BehaviourModule("module 9") {}
};
class BehaviourModule10 : public BehaviourModule {
public:
    BehaviourModule10() : BehaviourModule("module 10") {}
};
class BehaviourModule11 : public BehaviourModule {
public:
    BehaviourModule11() : BehaviourModule("module 11") {}
};
// The numbering steps from 11 to 13 because slot 12 is never built: it has no case in the builder
// and no entry in the table's build order.
class BehaviourModule13 : public BehaviourModule {
public:
    BehaviourModule13() : BehaviourModule("module 13") {}
};
class BehaviourModule14 : public BehaviourModule {
public:
    BehaviourModule14() : BehaviourModule("module 14") {}
};
class BehaviourModule15 : public BehaviourModule {
public:
    BehaviourModule15() : BehaviourModule("module 15") {}
};
class BehaviourModule16 : public BehaviourModule {
public:
    BehaviourModule16() : BehaviourModule("module 16") {}
};
class BehaviourModule17 : public BehaviourModule {
public:
    BehaviourModule17() : BehaviourModule("module 17") {}
};
class BehaviourModule18 : public BehaviourModule {
public:
    BehaviourModule18() : BehaviourModule("module 18") {}
};
class BehaviourModule19 : public BehaviourModule {
public:
    BehaviourModule19() : BehaviourModule("module 19") {}
};
// Kind 20 comes from its included header. Defining it here as well would be a redefinition error,
// and the same holds for the other numbers the list skips further down, apart from 12.
class BehaviourModule21 : public BehaviourModule {
public:
    BehaviourModule21() : BehaviourModule("module 21") {}
};
class BehaviourModule22 : public BehaviourModule {
public:
    BehaviourModule22() : BehaviourModule("module 22") {}
};
class BehaviourModule23 : public BehaviourModule {
public:
    BehaviourModule23() : BehaviourModule("module 23") {}
};
class BehaviourModule24 : public BehaviourModule {
public:
    BehaviourModule24() : BehaviourModule("module 24") {}
};
class BehaviourModule26 : public BehaviourModule {
public:
    BehaviourModule26() : BehaviourModule("module 26") {}
};
class BehaviourModule27 : public BehaviourModule {
public:
    BehaviourModule27() : BehaviourModule("module 27") {}
};
class BehaviourModule28 : public BehaviourModule {
public:
    BehaviourModule28() : BehaviourModule("module 28") {}
};
class BehaviourModule29 : public BehaviourModule {
public:
    BehaviourModule29() : BehaviourModule("module 29") {}
};
class BehaviourModule30 : public BehaviourModule {
public:
    BehaviourModule30() : BehaviourModule("module 30") {}
};
class BehaviourModule31 : public BehaviourModule {
public:
    BehaviourModule31() : BehaviourModule("module 31") {}
};
class BehaviourModule32 : public BehaviourModule {
public:
    BehaviourModule32() : BehaviourModule("module 32") {}
};
class BehaviourModule33 : public BehaviourModule {
public:
    BehaviourModule33() : BehaviourModule("module 33") {}
};
class BehaviourModule35 : public BehaviourModule {
public:
    BehaviourModule35() : BehaviourModule("module 35") {}
};
class BehaviourModule36 : public BehaviourModule {
public:
    BehaviourModule36() : BehaviourModule("module 36") {}
};
class BehaviourModule37 : public BehaviourModule {
public:
    BehaviourModule37() : BehaviourModule("module 37") {}
};
class BehaviourModule38 : public BehaviourModule {
public:
    BehaviourModule38() : BehaviourModule("module 38") {}
};
class BehaviourModule39 : public BehaviourModule {
public:
    BehaviourModule39() : BehaviourModule("module 39") {}
};
// The only class in this list with an alignment of its own. The attribute raises alignof to 32,
// which makes the builder take the aligned allocation, and it also rounds sizeof up to a multiple
// of 32. Without it the block would come from the plain allocator, which is relied on for no more
// than 16.
class alignas(32) BehaviourModule41 : public BehaviourModule {
public:
    BehaviourModule41() : BehaviourModule("module 41") {}
};
class BehaviourModule42 : public BehaviourModule {
public:
    BehaviourModule42() : BehaviourModule("module 42") {}
};
class BehaviourModule43 : public BehaviourModule {
public:
    BehaviourModule43() : BehaviourModule("module 43") {}
};
class BehaviourModule44 : public BehaviourModule {
public:
    BehaviourModule44() : BehaviourModule("module 44") {}
};
class BehaviourModule45 : public BehaviourModule {
public:
    BehaviourModule45() : BehaviourModule("module 45") {}
};
class BehaviourModule46 : public BehaviourModule {
public:
    BehaviourModule46() : BehaviourModule("module 46") {}
};
class BehaviourModule47 : public BehaviourModule {
public:
    BehaviourModule47() : BehaviourModule("module 47") {}
};
class BehaviourModule48 : public BehaviourModule {
public:
    BehaviourModule48() : BehaviourModule("module 48") {}
};
class BehaviourModule49 : public BehaviourModule {
public:
    BehaviourModule49() : BehaviourModule("module 49") {}
};
class BehaviourModule50 : public BehaviourModule {
public:
    BehaviourModule50() : BehaviourModule("module 50") {}
};
class BehaviourModule51 : public BehaviourModule {
public:
    BehaviourModule51() : BehaviourModule("module 51") {}
};
class BehaviourModule52 : public BehaviourModule {
public:
    BehaviourModule52() : BehaviourModule("module 52") {}
};
// Kinds 53 and 55, on either side of this one, are taken from their own headers.
class BehaviourModule54 : public BehaviourModule {
public:
    BehaviourModule54() : BehaviourModule("module 54") {}
};
class BehaviourModule56 : public BehaviourModule {
public:
    BehaviourModule56() : BehaviourModule("module 56") {}
};
class BehaviourModule57 : public BehaviourModule {
public:
    BehaviourModule57() : BehaviourModule("module 57") {}
};
class BehaviourModule58 : public BehaviourModule {
public:
    BehaviourModule58() : BehaviourModule("module 58") {}
};
class BehaviourModule59 : public BehaviourModule {
public:
    BehaviourModule59() : BehaviourModule("module 59") {}
};
class BehaviourModule60 : public BehaviourModule {
public:
    BehaviourModule60() : BehaviourModule("module 60") {}
};
class BehaviourModule61 : public BehaviourModule {
public:
    BehaviourModule61() : BehaviourModule("module 61") {}
};
// The highest kind, matching the last slot of the table. A further kind would need a larger slot
// count, an entry in the build order and a case in the builder, besides its class.
class BehaviourModule62 : public BehaviourModule {
public:
    BehaviourModule62() : BehaviourModule("module 62") {}
};

// A zero-filled module of the kind of `slot`, constructed in place (slot 41 aligned to 32 bytes);
// null for slot 12, a slot outside the table or when memory ran out.
BehaviourModule* BuildBehaviourModule(int32_t slot);
