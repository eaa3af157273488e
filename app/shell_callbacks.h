#pragma once

// The shell's small callables behind its remote methods.

// Does nothing: the no-operation method's work.
void RpcNoOperation();
// The program's fixed identity text, the same constant on every call.
const char* GetIdentityText();
