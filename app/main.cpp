#include "app/app_window.h"

// Every way out stops the audio thread and the device first.
int main() {
    int code = run_application();
    if (code != 0) plat::fatal_exit(code);
    plat::quit_process();
}
