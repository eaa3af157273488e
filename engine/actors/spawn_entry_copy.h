#pragma once

// Whether storing a character copies the entries its spawn record carries (on by default).

bool IsSpawnEntryCopyEnabled();
void SetSpawnEntryCopyEnabled(bool enabled);
