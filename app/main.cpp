#include "app/app_window.h"

int main() { return run_application(); }
