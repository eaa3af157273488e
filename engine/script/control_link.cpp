/*
 * A thin layer over the script wait links in which the key itself serves as the thread id and 0
 * stands for no thread.
 */
#include "engine/script/control_link.h"

#include "engine/script/script_context.h"

namespace ControlLink {

Target Resolve(uint64_t key) {
    return Target{key};
}

void Attach(ScriptWaitLink* link, const EntityHandle& holder, const Target& target, int32_t value) {
    if (target.threadId == 0) return;
    ScriptWaitLink::Register(link, holder, target.threadId, static_cast<uint16_t>(value));
}

// Key 0 is answered without asking the wait registry, because it names no thread.
bool Find(uint64_t key) {
    return key != 0 && ScriptWaits::IsRegistered(key);
}

void Cancel(uint64_t key) {
    ScriptWaits::Release(key);
}

void Release(ScriptWaitLink* link, EntityHandle* holder) {
    ScriptWaitLink::Release(link);
    *holder = EntityHandle{};
}

}  // namespace ControlLink
