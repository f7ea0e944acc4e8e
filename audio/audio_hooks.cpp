/*
 * Holds the one hook table that the music machine calls through.
 */
#include "audio/audio_hooks.h"

// Both members start null from their default initializers.
AudioHooks audio_hooks;
