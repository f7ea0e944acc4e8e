#include "app/app_window.h"
#include "hud/particle_pools.h"
#include "world/world.h"

// Every way out stops the audio thread and the device first; a quit message's nonzero code
// ends the process with that code.
int main() {
    construct_program_records();
    construct_particle_pools();
    plat::quit_process(run_application());
}
