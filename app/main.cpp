#include "app/app_window.h"
#include "hud/particle_pools.h"
#include "world/world.h"

// Every way out stops the audio thread and the device first.
int main() {
    construct_program_records();
    construct_particle_pools();
    int code = run_application();
    if (code != 0) plat::fatal_exit(code);
    plat::quit_process();
}
