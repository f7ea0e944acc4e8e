// The window object and the program's outer shell.
#pragma once

#include "platform/platform.h"

int run_application();
