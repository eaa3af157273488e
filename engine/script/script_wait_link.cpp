/*
 * Ties one waiting script thread to a link and keeps the flag in step with ScriptWaits, so a
 * registration is released once at most.
 */
#include "engine/script/script_wait_link.h"

#include "engine/script/script_context.h"

void ScriptWaitLink::Init(ScriptWaitLink* link) {
    *link = ScriptWaitLink{EntityHandle{}, 0, 0, 0};
}

void ScriptWaitLink::Register(ScriptWaitLink* link, const EntityHandle& owner, uint64_t threadId,
                              uint16_t programIndex) {
    Release(link);
    link->owner = owner;
    // The owner stays stored, but without the flag a later Release does nothing.
    if (threadId == 0) return;
    link->threadId = threadId;
    link->programIndex = programIndex;
    link->flags |= kRegistered;
    ScriptWaits::Register(threadId, programIndex);
}

void ScriptWaitLink::Release(ScriptWaitLink* link) {
    if (!IsRegistered(link)) return;
    ScriptWaits::Release(link->threadId);
    Init(link);
}
