// The start-up sequence run from the window's create operation.
#include "app/app_window.h"

void init_program_resources() {}

void init_audio_decks() {}
