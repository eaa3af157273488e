#include "families/script/family_a_command.h"

FamilyACommand* FamilyACommand::Init(FamilyACommand* command) {
    *command = FamilyACommand{};
    command->kind = kNoCommand;
    command->mode = 1;
    command->scalar = -1.0f;
    command->objectId = -1;
    command->playerIndex = -1;
    return command;
}
