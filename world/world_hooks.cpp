/*
 * The single hook table; both members stay null until the shell sets them.
 */
#include "world/world_hooks.h"

WorldHooks world_hooks;
