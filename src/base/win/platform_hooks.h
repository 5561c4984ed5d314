// The system's own calls behind the window-free code's hooks.
#pragma once

// Points each hook of base/platform_hooks.h at the system's call; once, before any file is read.
void installPlatformHooks();
