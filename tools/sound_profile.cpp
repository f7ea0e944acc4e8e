// Compares two stretches of a raw capture of the program's output: their loudness, and
// whether they play different music (tools/sound_profile_core.h says how).
// Run by the end-to-end play test: sound_profile <capture> <a begin> <a end> <b begin> <b end>
// (byte offsets) prints
//   rms_a <dBFS> rms_b <dBFS> separation <dB> rank <r> splits <6435>
#include <cstdio>

#include "tools/sound_profile_core.h"

int main(int argc, char** argv) { return soundprofile::run_sound_profile(argc, argv, stdout, stderr); }
