/*
 * Holds the single hooks record the object renderers call; both hooks start unset.
 */
#include "objects/scene_hooks.h"

ObjectSceneHooks object_scene_hooks;
