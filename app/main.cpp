#include "app/app_window.h"

// Every way out stops the audio thread and the device first; a quit message's nonzero code
// ends the process with that code.
int main() { plat::quit_process(run_application()); }
