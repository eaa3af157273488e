/*
 * Holds a request back until one of the character's two mark stamps is recent or five seconds have
 * passed, then pushes one task and watches it. Tick does both the waiting and the watching, told
 * apart by started, and Exit clears the task controller whichever half was reached.
 */
#include "behaviour/default_states/default_module_state.h"

#include "behaviour/character_reads.h"
#include "character/character_fwd.h"
#include "character/class/character_records.h"
#include "tasks/held_tasks.h"

namespace DefaultModuleStates {
namespace {

// Kind 31 starts at the latest this many seconds after its state began.
constexpr double kRequest31Delay = 5.0;
constexpr GameTime kMarkRecent = GameTime{150} << 32;

// 2 (kind 31): waits for a recent event mark or its delay, then watches its task.
class AwaitMarkState : public DefaultModuleState {
public:
    uint8_t started = 0;
    GameTime startTime = 0;
    void Enter(const void*) override {
        startTime = Now();
        started = 0;
    }
    bool Tick() override {
        const Character* character = GetCharacter();
        if (started == 0) {
            // The stamps are measured against the present, not against startTime, so a mark set
            // shortly before the state began lets the first tick start the task. At exactly 5.0
            // seconds the wait still holds.
            if (!IsMarkRecent(MarkStampAOf(character)) && !IsMarkRecent(MarkStampBOf(character)) &&
                TimeToSeconds(Now() - startTime) <= kRequest31Delay)
                return true;
            started = 1;
            TaskE1F4Params params;
            TaskE1F4Params::Init(&params);
            params.targetPoint = TargetPoint();
            PushTask(GetCharacter(), params);
            return true;
        }
        // A null task, one of another type and one that has ended all fall through to the end of
        // the request.
        auto* task = dynamic_cast<TaskE1F4*>(CurrentTask(character));
        if (task != nullptr && IsRunning(task)) {
            const bool markRecent =
                IsMarkRecent(MarkStampAOf(character)) || IsMarkRecent(MarkStampBOf(character));
            // Without a recent mark or a live entity the task keeps the last point it was given.
            if (markRecent && ControlHandleOf(character).IsLive()) task->SetTargetPoint(TargetPoint());
            return true;
        }
        EndRequest();
        return false;
    }
    void Exit() override { AbortAll(GetCharacter()); }

private:
    // The request's entity where it names a live one, else its stored vector.
    Vec4 TargetPoint() const {
        const Character* character = GetCharacter();
        const WorldEntity* entity = ControlHandleOf(character).Resolve();
        return entity != nullptr ? entity->transform.position : ControlOf(character)->placement.position;
    }
    // The never value is ruled out first, so it does not enter the subtraction.
    bool IsMarkRecent(GameTime stamp) const { return stamp != kNeverTime && Now() - stamp < kMarkRecent; }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<AwaitMarkState>("await mark");
const DefaultStateRegistration kFiled{2, &kDescriptor};

}  // namespace

}  // namespace DefaultModuleStates
