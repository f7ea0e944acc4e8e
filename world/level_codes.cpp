#include "world/level_codes.h"

void init_level_code_table() {}
