#include "app/app_window.h"
#include "world/world.h"

// Every way out stops the audio thread and the device first.
int main() {
    construct_program_records();
    int code = run_application();
    if (code != 0) plat::fatal_exit(code);
    plat::quit_process();
}
