// Writes the music machine's samples: gen_samples OUTPUT_DIR makes OUTPUT_DIR/INS_1.wav ..
// INS_33.wav and SFX_1.wav .. SFX_19.wav. The recipes are in tools/samples/.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/samples/recipes.h"
#include "tools/samples/wave_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_samples OUTPUT_DIR\n");
        return 2;
    }
    std::vector<samplegen::Sample> samples;
    samplegen::build_instruments(&samples);
    samplegen::build_effects(&samples);
    std::string dir = argv[1];
    for (const samplegen::Sample& s : samples) {
        std::string path = dir + "/" + s.name + ".wav";
        if (!samplegen::write_file(path, samplegen::wave_bytes(s.data))) {
            std::fprintf(stderr, "gen_samples: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
