/*
 * Holds the one ObjectHooks table the drawers call through; each member starts null until set.
 */
#include "objects/object_hooks.h"

ObjectHooks object_hooks;
