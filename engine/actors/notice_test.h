#pragma once

// The engine's notice test: whether it holds an entity back from noticing the player. The
// engine here has no such rule of its own; a hook may be installed, and without one the test
// never holds.

class WorldEntity;

using NoticeTestHook = bool (*)(const WorldEntity* entity);
void SetNoticeTestHook(NoticeTestHook hook);
bool EngineNoticeTest(const WorldEntity* entity);
