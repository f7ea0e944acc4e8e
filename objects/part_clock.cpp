#include "objects/part_clock.h"

ScenePartTimes scene_part_times;
