// Writes the soundtrack's MUS resources: gen_songs OUTPUT_DIR makes OUTPUT_DIR/<name>.mus.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/gen_songs.h"

// Writes each song resource that generate_song_resources puts in the vector to
// OUTPUT_DIR/<name>.mus in binary mode, stopping at the first file that cannot be opened or fully
// written. Files already written stay on disk. The file is closed before the byte count is
// checked, so it is closed even on a short write. Exit code 2 means bad usage, 1 a write failure,
// and 0 success.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_songs OUTPUT_DIR\n");
        return 2;
    }
    std::vector<songgen::SongResource> resources;
    songgen::generate_song_resources(&resources);
    for (const songgen::SongResource& r : resources) {
        std::string path = std::string(argv[1]) + "/" + r.name + ".mus";
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) {
            std::fprintf(stderr, "gen_songs: cannot write %s\n", path.c_str());
            return 1;
        }
        size_t written = std::fwrite(r.bytes.data(), 1, r.bytes.size(), f);
        if (std::fclose(f) != 0 || written != r.bytes.size()) {
            std::fprintf(stderr, "gen_songs: short write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
