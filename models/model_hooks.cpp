/*
 * The one hook table; each member starts null until the shell sets it.
 */
#include "models/model_hooks.h"

ModelHooks model_hooks;
