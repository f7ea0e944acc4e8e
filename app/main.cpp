#include "app/app_window.h"
#include "hud/particle_pools.h"
#include "platform/platform.h"
#include "world/world.h"

// Every way out stops the audio thread and the device first; a quit message's nonzero code
// ends the process with that code, and every failure with the program's own line.
int main() {
    plat::install_failure_handlers();
    construct_program_records();
    construct_particle_pools();
    plat::quit_process(run_application());
}
