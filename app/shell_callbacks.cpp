/*
 * Gives the shell's method factories two plain functions to bind.
 */
#include "app/shell_callbacks.h"

#include "app/startup_config.h"

void RpcNoOperation() {}

const char* GetIdentityText() {
    return kStartupTitleText;
}
