// What the music machine calls in the program above it, on the main thread: the frames shown
// while it blocks. The shell sets the whole table at start-up; a call through an unset member
// does nothing.
#pragma once

struct AudioHooks {
    // Between fade steps: one window message taken off the queue, a black frame.
    void (*fade_frame)() = nullptr;
    // Before wavetable `table` is filled: the splash frame (which may end the program).
    void (*wavetable_progress)(int table) = nullptr;
};

extern AudioHooks audio_hooks;

// True when every member is set (the shell's wiring is checked against it).
constexpr bool audio_hooks_complete(const AudioHooks& h) {
    static_assert(sizeof(AudioHooks) == 2 * sizeof(void (*)()), "a new member is checked here too");
    return h.fade_frame && h.wavetable_progress;
}
