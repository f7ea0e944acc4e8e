// The embedded songs and automation records: exact formats, ranges, performances and the
// generator's determinism.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
// The generator's core is compiled into this test so it can be run again here.
#include "tools/gen_songs_core.cpp"

namespace {

using songgen::control_kind;

constexpr int k_song_numbers[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

int32_t read_int(const unsigned char* p) {
    uint32_t u = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                 static_cast<uint32_t>(p[3]) << 24;
    return static_cast<int32_t>(u);
}

int64_t read_int64(const unsigned char* p) {
    return static_cast<int64_t>(static_cast<uint32_t>(read_int(p))) | static_cast<int64_t>(read_int(p + 4)) << 32;
}

bool has_full_set(int n) { return n == 0 || n >= 6; }

// The resource names that the start-up binding looks up.
std::vector<std::string> bound_names() {
    std::vector<std::string> names;
    char buf[32];
    for (int n : k_song_numbers) {
        std::snprintf(buf, sizeof buf, "SONG%d", n);
        names.push_back(buf);
        if (!has_full_set(n)) continue;
        for (const char* f : {"SONG%dB", "SONG%d_AUT", "SONG%d_AUTB"}) {
            std::snprintf(buf, sizeof buf, f, n);
            names.push_back(buf);
        }
    }
    return names;
}

const unsigned char* find_mus(const std::string& name, size_t* size) {
    plat::ResourceBytes r;
    if (!plat::find_resource(name.c_str(), "MUS", &r)) return nullptr;
    *size = r.size;
    return r.data;
}

const unsigned char* song(const std::string& name) {
    size_t size = 0;
    const unsigned char* p = find_mus(name, &size);
    return size == static_cast<size_t>(songgen::k_song_bytes) ? p : nullptr;
}

const unsigned char* automation(const std::string& name) {
    size_t size = 0;
    const unsigned char* p = find_mus(name, &size);
    return size == static_cast<size_t>(songgen::k_automation_bytes) ? p : nullptr;
}

const unsigned char* event_at(const unsigned char* song_image, int pattern, int track, int step) {
    return song_image + 40 + pattern * songgen::k_pattern_bytes + 44 + (track * 16 + step) * songgen::k_event_bytes;
}

std::vector<std::string> song_names() {
    std::vector<std::string> out;
    for (const std::string& n : bound_names())
        if (n.find("_AUT") == std::string::npos) out.push_back(n);
    return out;
}

std::vector<std::string> automation_names() {
    std::vector<std::string> out;
    for (const std::string& n : bound_names())
        if (n.find("_AUT") != std::string::npos) out.push_back(n);
    return out;
}

bool is_toggle(int id) {
    return id == 0 || id == 22 || (id >= 27 && id <= 31) || id == 59 || id == 60 || id == 62 || (id >= 139 && id <= 215) ||
           (id >= 224 && id <= 272) || (id >= 274 && id <= 300);
}

// Keyboard instruments: bytes per note segment (0.5 s or 1.0 s of stereo frames).
int keyboard_segment_bytes(int instrument) {
    if ((instrument >= 13 && instrument <= 17) || instrument == 20) return 88200;
    if (instrument == 18 || instrument == 19) return 176400;
    return 0;
}

// Sample bytes of instrument n (its WAVE data from byte 46), or 0 when it is not embedded.
int instrument_bytes(int n) {
    plat::ResourceBytes r;
    std::string name = "INS_" + std::to_string(n);
    if (!plat::find_resource(name.c_str(), "WAVE", &r) || r.size <= 46) return 0;
    return static_cast<int>(r.size) - 46;
}

int bytes_per_16th(int tempo) {
    float s = 60.0f / static_cast<float>(tempo * 4);
    return static_cast<int>(s * 176400.0f);
}

}  // namespace

TEST(SongsResources, EveryBoundNameHasItsExactSize) {
    std::vector<std::string> names = bound_names();
    ASSERT_EQ(names.size(), 33u);
    for (const std::string& name : names) {
        size_t size = 0;
        ASSERT_NE(find_mus(name, &size), nullptr) << name;
        size_t want = name.find("_AUT") != std::string::npos ? songgen::k_automation_bytes : songgen::k_song_bytes;
        EXPECT_EQ(size, want) << name;
    }
    // Songs 1 to 5 have no deck B image and no automation.
    size_t size = 0;
    for (const char* missing : {"SONG1B", "SONG3_AUT", "SONG5_AUTB", "SONG12"}) EXPECT_EQ(find_mus(missing, &size), nullptr) << missing;
}

TEST(SongsResources, GeneratorIsDeterministicAndMatchesTheEmbeddedBytes) {
    std::vector<songgen::SongResource> first, second;
    songgen::generate_song_resources(&first);
    songgen::generate_song_resources(&second);
    ASSERT_EQ(first.size(), static_cast<size_t>(songgen::k_resource_count));
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].name, second[i].name);
        EXPECT_TRUE(first[i].bytes == second[i].bytes) << first[i].name;
        size_t size = 0;
        const unsigned char* embedded = find_mus(first[i].name, &size);
        ASSERT_NE(embedded, nullptr) << first[i].name;
        ASSERT_EQ(size, first[i].bytes.size());
        EXPECT_EQ(std::memcmp(embedded, first[i].bytes.data(), size), 0) << first[i].name;
    }
}

TEST(SongsHeader, TempoLengthGainAndMasksInRange) {
    for (const std::string& name : song_names()) {
        const unsigned char* s = song(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_GE(read_int(s + 0), 110) << name;
        EXPECT_LE(read_int(s + 0), 160) << name;
        EXPECT_GE(read_int(s + 4), 4) << name;
        EXPECT_LE(read_int(s + 4), 16) << name;
        EXPECT_GE(read_int(s + 20), -8) << name;
        EXPECT_LE(read_int(s + 20), 6) << name;
        for (int off : {8, 12, 16, 24, 28, 32, 36}) {
            EXPECT_GE(read_int(s + off), 0) << name << " word " << off;
            EXPECT_LE(read_int(s + off), 255) << name << " word " << off;
        }
    }
    // The two decks of one song share its tempo.
    for (int n : {0, 6, 7, 8, 9, 10, 11}) {
        std::string a = "SONG" + std::to_string(n);
        ASSERT_NE(song(a), nullptr);
        ASSERT_NE(song(a + "B"), nullptr);
        EXPECT_EQ(read_int(song(a)), read_int(song(a + "B"))) << a;
    }
    // Deck A's level songs play without automation, so their header mutes nothing.
    for (int n = 6; n <= 11; ++n) EXPECT_EQ(read_int(song("SONG" + std::to_string(n)) + 8), 0) << n;
}

TEST(SongsEvents, EveryEventHasTheFixedWordsAndFieldsInRange) {
    for (const std::string& name : song_names()) {
        const unsigned char* s = song(name);
        ASSERT_NE(s, nullptr) << name;
        bool early = name == "SONG1" || name == "SONG2" || name == "SONG3" || name == "SONG4" || name == "SONG5";
        int tempo = read_int(s);
        int length = read_int(s + 4);
        int per16 = bytes_per_16th(tempo);
        int notes = 0;
        for (int p = 0; p < 64; ++p) {
            const unsigned char* ph = s + 40 + p * songgen::k_pattern_bytes;
            for (int i = 0; i < 11; ++i) ASSERT_EQ(read_int(ph + 4 * i), i == 2 ? 16 : 0) << name << " pattern " << p;
            for (int t = 0; t < 8; ++t)
                for (int st = 0; st < 16; ++st) {
                    const unsigned char* e = event_at(s, p, t, st);
                    std::string where = name + " p" + std::to_string(p) + " t" + std::to_string(t) + " s" + std::to_string(st);
                    ASSERT_EQ(read_int(e + 16), early ? 44100 : 0) << where;
                    ASSERT_EQ(read_int(e + 24), 256) << where;  // bytes 0, 1, 0, 0
                    for (int off : {28, 32, 36, 40}) ASSERT_EQ(read_int(e + off), 0) << where << " offset " << off;
                    int on = read_int(e);
                    ASSERT_TRUE(on == 0 || on == 1) << where;
                    if (!on) {
                        ASSERT_EQ(read_int(e + 4), 10) << where;
                        ASSERT_EQ(read_int(e + 8), 4) << where;
                        continue;
                    }
                    ASSERT_LT(p, length) << where << ": a note beyond the song's length";
                    ++notes;
                    int volume = read_int(e + 4), len = read_int(e + 8), note = read_int(e + 12);
                    int instrument = read_int(e + 20), type = read_int(e + 44), fine = read_int(e + 48);
                    EXPECT_GE(volume, 1) << where;
                    EXPECT_LE(volume, 10) << where;
                    EXPECT_GE(len, 1) << where;
                    EXPECT_LE(len, 16) << where;
                    EXPECT_GE(note, 0) << where;
                    EXPECT_LE(note, 143) << where;
                    EXPECT_GE(instrument, 1) << where;
                    EXPECT_LE(instrument, 33) << where;
                    EXPECT_GE(type, 0) << where;
                    EXPECT_LE(type, 52) << where;
                    // Keyboards: the note starts on a segment and ends inside it.
                    int seg = keyboard_segment_bytes(instrument);
                    if (seg > 0 && type == 0) {
                        EXPECT_EQ((fine * 2) % seg, 0) << where;
                        EXPECT_LE(len * per16, seg) << where;
                        EXPECT_LT(fine * 2, 24 * seg) << where;
                    } else if (type == 0) {
                        EXPECT_EQ(fine, 0) << where;
                    }
                    // Pitched notes play whole: the sample outlasts them.
                    int sample_bytes = instrument_bytes(instrument);
                    if (sample_bytes > 0 && (seg > 0 || type != 0)) {
                        EXPECT_LE(fine * 2 + len * per16, sample_bytes) << where;
                    }
                }
        }
        EXPECT_GT(notes, 16 * length) << name << ": a song should be busy";
    }
}

// Deck A's level patterns are places to jump to: each starts on a kick and has a bass line
// and harmony of its own.
TEST(SongsEvents, DeckALevelPatternsStandAlone) {
    for (int n = 6; n <= 11; ++n) {
        const unsigned char* s = song("SONG" + std::to_string(n));
        ASSERT_NE(s, nullptr);
        for (int p = 0; p < read_int(s + 4); ++p) {
            EXPECT_EQ(read_int(event_at(s, p, 0, 0)), 1) << n << " pattern " << p;
            int bass = 0, harmony = 0;
            for (int st = 0; st < 16; ++st) {
                bass += read_int(event_at(s, p, 3, st));
                harmony += read_int(event_at(s, p, 4, st));
            }
            EXPECT_GT(bass, 0) << n << " pattern " << p;
            EXPECT_GT(harmony, 0) << n << " pattern " << p;
        }
    }
}

// A rough headroom check: the note volumes starting on one step of a deck stay modest, so
// both decks together do not drive sixteen tracks into clipping.
TEST(SongsEvents, NoteVolumesOnOneStepStayModest) {
    for (const std::string& name : song_names()) {
        const unsigned char* s = song(name);
        ASSERT_NE(s, nullptr);
        for (int p = 0; p < read_int(s + 4); ++p)
            for (int st = 0; st < 16; ++st) {
                int sum = 0;
                for (int t = 0; t < 8; ++t) {
                    const unsigned char* e = event_at(s, p, t, st);
                    if (read_int(e)) sum += read_int(e + 4);
                }
                EXPECT_LE(sum, 36) << name << " p" << p << " s" << st;
            }
    }
}

TEST(SongsAutomation, RecordsHaveTheFixedLayoutAndValidControls) {
    for (const std::string& name : automation_names()) {
        const unsigned char* r = automation(name);
        ASSERT_NE(r, nullptr) << name;
        std::string song_name = name.substr(0, name.find("_AUT")) + (name.back() == 'B' ? "B" : "");
        const unsigned char* s = song(song_name);
        ASSERT_NE(s, nullptr) << song_name;
        int length = read_int(s + 4);
        int count = read_int(r + songgen::k_count_offset);
        ASSERT_GE(count, 0) << name;
        ASSERT_LE(count, songgen::k_event_capacity) << name;
        EXPECT_EQ(read_int(r + 49612), 0) << name;
        if (count > 0) {
            EXPECT_GE(read_int(r + 49604), 0) << name;
            EXPECT_LT(read_int(r + 49604), length) << name;
            EXPECT_GE(read_int(r + 49608), -8) << name;
            EXPECT_LE(read_int(r + 49608), 6) << name;
        }
        // Start set: flags of controls that act.
        for (int c = 0; c < 1024; ++c) {
            unsigned char b = r[songgen::k_start_set_offset + c];
            ASSERT_LE(b, 1) << name << " start byte " << c;
            if (b) {
                EXPECT_NE(control_kind(c), -1) << name << " start control " << c;
            }
        }
        // Memories: toggles of acting toggle controls, a pattern of the song, a gain in range.
        for (int m = 0; m < 16; ++m) {
            const unsigned char* mem = r + m * songgen::k_memory_bytes;
            ASSERT_LE(mem[1024], 1) << name;
            EXPECT_EQ(mem[1025] | mem[1026] | mem[1027], 0) << name;
            if (!mem[1024]) continue;
            EXPECT_GE(read_int(mem + 1028), 0) << name << " memory " << m;
            EXPECT_LT(read_int(mem + 1028), length) << name << " memory " << m;
            EXPECT_GE(read_int(mem + 1032), -8) << name << " memory " << m;
            EXPECT_LE(read_int(mem + 1032), 6) << name << " memory " << m;
            for (int c = 0; c < 1024; ++c) {
                ASSERT_LE(mem[c], 1) << name;
                if (mem[c]) {
                    EXPECT_TRUE(is_toggle(c) && control_kind(c) != -1) << name << " memory " << m << " control " << c;
                }
            }
        }
        // Events: in time order, acting on their control's kind, never the stop-song control.
        int64_t last = 0;
        for (int i = 0; i < songgen::k_event_capacity; ++i) {
            const unsigned char* e = r + songgen::k_events_offset + i * 16;
            int id = read_int(e), value = read_int(e + 4);
            int64_t time = read_int64(e + 8);
            if (i >= count) {
                ASSERT_EQ(id, -1) << name << " slot " << i;
                ASSERT_EQ(value, -1) << name << " slot " << i;
                ASSERT_EQ(time, 0) << name << " slot " << i;
                continue;
            }
            std::string where = name + " event " + std::to_string(i);
            ASSERT_GE(id, 0) << where;
            ASSERT_LT(id, 314) << where;
            EXPECT_NE(id, 24) << where << ": no performance stops its deck";
            EXPECT_NE(id, 59) << where;
            bool memory = (id >= 131 && id <= 138) || (id >= 216 && id <= 223);
            EXPECT_TRUE(value == control_kind(id) || (memory && value == 10300)) << where;
            EXPECT_NE(value, -1) << where;
            EXPECT_GE(time, last) << where;
            last = time;
            if (id >= 67 && id <= 130) {
                EXPECT_LT(id - 67, length) << where;
            }
            if (memory) {
                int m = id <= 138 ? id - 131 : id - 216 + 8;
                EXPECT_EQ(r[m * songgen::k_memory_bytes + 1024], 1) << where << ": recalls a stored memory";
            }
        }
    }
}

TEST(SongsAutomation, DeckALevelSongsAreEmptyAndPerformancesPlay) {
    for (int n : {0, 6, 7, 8, 9, 10, 11}) {
        std::string base = "SONG" + std::to_string(n);
        const unsigned char* a = automation(base + "_AUT");
        const unsigned char* b = automation(base + "_AUTB");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        int count_a = read_int(a + songgen::k_count_offset);
        int count_b = read_int(b + songgen::k_count_offset);
        if (n == 0)
            EXPECT_GE(count_a, 20) << base << ": the title song is performed on deck A too";
        else
            EXPECT_EQ(count_a, 0) << base << ": deck A follows the game, not a performance";
        EXPECT_GE(count_b, 20) << base;
        // A performance lasts more than a minute (times are in 1/10,000 s).
        int64_t end_b = read_int64(b + songgen::k_events_offset + (count_b - 1) * 16 + 8);
        EXPECT_GT(end_b, 600000) << base;
    }
    // The title's deck A locks its first pattern, arms direct mode, picks modulator parts 6
    // and 4 and turns the memory bar on as it starts.
    const unsigned char* title = automation("SONG0_AUT");
    ASSERT_NE(title, nullptr);
    for (int id : {0, 60, 205, 211, 215}) EXPECT_EQ(title[songgen::k_start_set_offset + id], 1) << id;
    // Song 7's deck B header mutes every track; its performance clears the masks at start.
    ASSERT_NE(song("SONG7B"), nullptr);
    EXPECT_EQ(read_int(song("SONG7B") + 8), 255);
}

// Replays a performance's mutes and playing modes the way the deck's controls change them
// (start set, toggles, memory recalls): the deck never falls silent, and it ends with every
// track playing and the song running freely through its patterns.
TEST(SongsAutomation, PerformancesKeepPlayingAndEndFree) {
    struct Modes {
        int mute = 0;
        bool loop_lock = false, modulator[3] = {}, retrigger[2] = {};
    };
    auto fire = [](Modes* s, int id) {
        int kind = control_kind(id);
        if (kind == 0) s->mute ^= 1 << (id - 143);
        if (kind == 32) s->mute ^= 0x55;
        if (kind == 33) s->mute ^= 0xaa;
        if (kind == 34) s->mute = 0xff;
        if (kind == 35) s->mute = 0;
        if (kind == 14) s->loop_lock = !s->loop_lock;
        if (kind == 15) {
            bool on = !s->modulator[id - 27];
            s->modulator[0] = s->modulator[1] = s->modulator[2] = false;
            s->modulator[id - 27] = on;
        }
        if (kind == 16) {
            bool on = !s->retrigger[id - 30];
            s->retrigger[0] = s->retrigger[1] = false;
            s->retrigger[id - 30] = on;
        }
    };
    for (const std::string& name : automation_names()) {
        const unsigned char* r = automation(name);
        ASSERT_NE(r, nullptr);
        int count = read_int(r + songgen::k_count_offset);
        if (count == 0) continue;
        Modes s;
        for (int id = 0; id < 1024; ++id)
            if (r[songgen::k_start_set_offset + id]) fire(&s, id);
        EXPECT_LE(__builtin_popcount(s.mute), 5) << name << " at its start";
        for (int i = 0; i < count; ++i) {
            const unsigned char* e = r + songgen::k_events_offset + i * 16;
            int id = read_int(e), value = read_int(e + 4);
            if (value == 300 || value == 10300) {
                int m = id <= 138 ? id - 131 : id - 216 + 8;
                const unsigned char* mem = r + m * songgen::k_memory_bytes;
                s = Modes{};
                for (int c = 0; c < 1024; ++c)
                    if (mem[c]) fire(&s, c);
            } else {
                fire(&s, id);
            }
            EXPECT_LE(__builtin_popcount(s.mute), 5) << name << " after event " << i;
        }
        EXPECT_EQ(s.mute, 0) << name;
        EXPECT_FALSE(s.loop_lock) << name;
        for (bool on : s.modulator) EXPECT_FALSE(on) << name;
        for (bool on : s.retrigger) EXPECT_FALSE(on) << name;
    }
}
