#include "app/app_window.h"

int run_application() { return 0; }
