// The embedded songs and automation records: exact formats, ranges, performances and the
// generator's determinism.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/song_format.h"
#include "platform/platform.h"
#include "tools/gen_songs.h"

namespace {

// Every song image and every automation image must have exactly these byte counts. The embedded()
// helper also refuses any resource whose size differs from sizeof its record, so song() only
// returns a record when the Song layout matches the embedded size.
constexpr size_t k_song_image_bytes = 428840;
constexpr size_t k_automation_image_bytes = 49616;

// Songs 0 to 11; bound_names walks them in this order.
constexpr int k_song_numbers[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// Song 0 and songs 6 to 11 have a deck B image and two automation images; songs 1 to 5 have only
// their deck A image.
bool has_full_set(int n) { return n == 0 || n >= 6; }

// The resource names that the start-up binding looks up.
std::vector<std::string> bound_names() {
    // For each song the list gets SONGn, then, for a full set, SONGnB, SONGn_AUT and SONGn_AUTB.
    // Twelve songs plus seven full sets of three gives the 33 names the first test expects.
    std::vector<std::string> names;
    // Room for the longest name, SONG11_AUTB, and its terminator.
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

// Looks the name up among the MUS resources. On a miss it returns null and leaves *size untouched,
// which is why callers start size at 0.
const unsigned char* find_mus(const std::string& name, size_t* size) {
    plat::ResourceBytes r;
    if (!plat::find_resource(name.c_str(), "MUS", &r)) return nullptr;
    *size = r.size;
    return r.data;
}

// The embedded image `name` copied into its record, or null when it is missing or of
// another size.
template <typename Record>
std::unique_ptr<Record> embedded(const std::string& name) {
    // Copying into a new record lets the tests read fields through a properly aligned object
    // instead of casting the resource pointer. The size check makes a record of another layout
    // read as missing rather than being read past its end.
    size_t size = 0;
    const unsigned char* p = find_mus(name, &size);
    if (!p || size != sizeof(Record)) return nullptr;
    auto record = std::make_unique<Record>();
    std::memcpy(record.get(), p, sizeof(Record));
    return record;
}

std::unique_ptr<Song> song(const std::string& name) { return embedded<Song>(name); }
std::unique_ptr<AutomationRecord> automation(const std::string& name) { return embedded<AutomationRecord>(name); }

// A pattern's events are stored track by track, with each track's steps contiguous, so step st of
// track t sits at t * PATTERN_STEPS + st.
const NoteEvent& event_at(const Song& s, int pattern, int track, int step) {
    return s.patterns[pattern].events[track * PATTERN_STEPS + step];
}

// Song images are every bound name without _AUT, so the SONGnB deck images are included alongside
// SONGn.
std::vector<std::string> song_names() {
    std::vector<std::string> out;
    for (const std::string& n : bound_names())
        if (n.find("_AUT") == std::string::npos) out.push_back(n);
    return out;
}

// Automation images are the _AUT and _AUTB names, seven of each.
std::vector<std::string> automation_names() {
    std::vector<std::string> out;
    for (const std::string& n : bound_names())
        if (n.find("_AUT") != std::string::npos) out.push_back(n);
    return out;
}

// Keyboard instruments: bytes per note segment (0.5 s or 1.0 s of stereo frames).
int keyboard_segment_bytes(int instrument) {
    // Instruments 13 to 17 and 20 use 0.5 s segments and 18 and 19 use 1.0 s segments. Every other
    // instrument returns 0 and is treated as not segmented.
    if ((instrument >= 13 && instrument <= 17) || instrument == 20) return 88200;
    if (instrument == 18 || instrument == 19) return 176400;
    return 0;
}

// Sample bytes of instrument n (its WAVE data from byte 46), or 0 when it is not embedded.
int instrument_bytes(int n) {
    plat::ResourceBytes r;
    std::string name = "INS_" + std::to_string(n);
    // A resource of 46 bytes or fewer counts as having no sample data, which also keeps the
    // subtraction from going negative.
    if (!plat::find_resource(name.c_str(), "WAVE", &r) || r.size <= 46) return 0;
    return static_cast<int>(r.size) - 46;
}

int bytes_per_16th(int tempo) {
    // Tempo is in beats per minute with four sixteenths to a beat. Tempo 120 gives 60 / 480 =
    // 0.125 s, and times 176400 bytes per second that is 22050 bytes. The cast truncates any
    // fraction.
    float s = 60.0f / static_cast<float>(tempo * 4);
    return static_cast<int>(s * 176400.0f);
}

}  // namespace

TEST(SongsResources, EveryBoundNameHasItsExactSize) {
    std::vector<std::string> names = bound_names();
    // Twelve deck A songs plus seven sets of SONGnB, _AUT and _AUTB.
    ASSERT_EQ(names.size(), 33u);
    for (const std::string& name : names) {
        size_t size = 0;
        ASSERT_NE(find_mus(name, &size), nullptr) << name;
        size_t want = name.find("_AUT") != std::string::npos ? k_automation_image_bytes : k_song_image_bytes;
        EXPECT_EQ(size, want) << name;
    }
    // Songs 1 to 5 have no deck B image and no automation.
    size_t size = 0;
    // SONG12 checks that the numbering stops at 11.
    for (const char* missing : {"SONG1B", "SONG3_AUT", "SONG5_AUTB", "SONG12"}) EXPECT_EQ(find_mus(missing, &size), nullptr) << missing;
}

TEST(SongsResources, GeneratorIsDeterministicAndMatchesTheEmbeddedBytes) {
    std::vector<songgen::SongResource> first, second;
    // Two separate runs must give identical names and bytes, and both must match what is embedded.
    songgen::generate_song_resources(&first);
    songgen::generate_song_resources(&second);
    ASSERT_EQ(first.size(), static_cast<size_t>(songgen::k_resource_count));
    ASSERT_EQ(second.size(), first.size());
    // Each byte is XORed in before the multiply, and the multiply wraps modulo 2^64.
    uint64_t digest = 14695981039346656037ull;  // FNV-1a over every image in binding order
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].name, second[i].name);
        EXPECT_TRUE(first[i].bytes == second[i].bytes) << first[i].name;
        size_t size = 0;
        const unsigned char* embedded = find_mus(first[i].name, &size);
        ASSERT_NE(embedded, nullptr) << first[i].name;
        ASSERT_EQ(size, first[i].bytes.size());
        EXPECT_EQ(std::memcmp(embedded, first[i].bytes.data(), size), 0) << first[i].name;
        for (uint8_t byte : first[i].bytes) digest = (digest ^ byte) * 1099511628211ull;
    }
    // A single digest over every image pins all generated bytes, not only their agreement with the
    // embedded copies.
    EXPECT_EQ(digest, 14865628678590695866ull);
}

TEST(SongsHeader, TempoLengthGainAndMasksInRange) {
    for (const std::string& name : song_names()) {
        const auto s = song(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_GE(s->tempo, 110) << name;
        EXPECT_LE(s->tempo, 160) << name;
        EXPECT_GE(s->length, 4) << name;
        EXPECT_LE(s->length, 16) << name;
        EXPECT_GE(s->gain_db, -8) << name;
        EXPECT_LE(s->gain_db, 6) << name;
        // All seven per-track masks must fit in eight bits.
        const int32_t masks[] = {s->mute_mask,         s->auto_eq_mask,    s->duration_override_mask,
                                 s->low_cut_mask,      s->repeat_delay_mask, s->half_speed_mask,
                                 s->feedback_delay_mask};
        for (size_t k = 0; k < std::size(masks); ++k) {
            EXPECT_GE(masks[k], 0) << name << " mask " << k;
            EXPECT_LE(masks[k], 255) << name << " mask " << k;
        }
    }
    // The two decks of one song share its tempo.
    for (int n : {0, 6, 7, 8, 9, 10, 11}) {
        std::string a = "SONG" + std::to_string(n);
        const auto deck_a = song(a), deck_b = song(a + "B");
        ASSERT_NE(deck_a, nullptr);
        ASSERT_NE(deck_b, nullptr);
        EXPECT_EQ(deck_a->tempo, deck_b->tempo) << a;
    }
    // Deck A's level songs play without automation, so their header mutes nothing.
    for (int n = 6; n <= 11; ++n) {
        const auto s = song("SONG" + std::to_string(n));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->mute_mask, 0) << n;
    }
}

TEST(SongsEvents, EveryEventHasTheFixedWordsAndFieldsInRange) {
    for (const std::string& name : song_names()) {
        const auto s = song(name);
        ASSERT_NE(s, nullptr) << name;
        // Events of songs 1 to 5 carry 44100 in unused_rate, and all other songs carry 0.
        bool early = name == "SONG1" || name == "SONG2" || name == "SONG3" || name == "SONG4" || name == "SONG5";
        int per16 = bytes_per_16th(s->tempo);
        int notes = 0;
        for (int p = 0; p < SONG_PATTERNS; ++p) {
            for (int i = 0; i < PATTERN_HEADER_WORDS; ++i)
                ASSERT_EQ(s->patterns[p].header[i], i == 2 ? 16 : 0) << name << " pattern " << p;
            for (int t = 0; t < DECK_TRACKS; ++t)
                for (int st = 0; st < PATTERN_STEPS; ++st) {
                    const NoteEvent& e = event_at(*s, p, t, st);
                    std::string where = name + " p" + std::to_string(p) + " t" + std::to_string(t) + " s" + std::to_string(st);
                    ASSERT_EQ(e.unused_rate, early ? 44100 : 0) << where;
                    const uint8_t flags[4] = {0, 1, 0, 0};
                    ASSERT_EQ(std::memcmp(e.unused_flags, flags, 4), 0) << where;
                    ASSERT_EQ(e.unused_7, 0) << where;
                    ASSERT_EQ(e.coarse_offset, 0) << where;
                    ASSERT_EQ(e.roll_marker, 0) << where;
                    ASSERT_EQ(e.unused_10, 0) << where;
                    ASSERT_EQ(e.on_padding[0] | e.on_padding[1] | e.on_padding[2], 0) << where;
                    ASSERT_TRUE(e.on == 0 || e.on == 1) << where;
                    // An off event still holds the fixed defaults of volume 10 and length 4.
                    if (!e.on) {
                        ASSERT_EQ(e.volume, 10) << where;
                        ASSERT_EQ(e.length, 4) << where;
                        continue;
                    }
                    // Only patterns below the song's length may hold notes, so the unused patterns
                    // stay at their defaults.
                    ASSERT_LT(p, s->length) << where << ": a note beyond the song's length";
                    ++notes;
                    EXPECT_GE(e.volume, 1) << where;
                    EXPECT_LE(e.volume, 10) << where;
                    EXPECT_GE(e.length, 1) << where;
                    EXPECT_LE(e.length, 16) << where;
                    EXPECT_GE(e.note, 0) << where;
                    EXPECT_LE(e.note, 143) << where;
                    EXPECT_GE(e.instrument, 1) << where;
                    EXPECT_LE(e.instrument, 33) << where;
                    EXPECT_GE(e.sound_type, 0) << where;
                    EXPECT_LE(e.sound_type, 52) << where;
                    // Keyboards: the note starts on a segment and ends inside it.
                    int seg = keyboard_segment_bytes(e.instrument);
                    if (seg > 0 && e.sound_type == 0) {
                        EXPECT_EQ((e.fine_offset * 2) % seg, 0) << where;
                        EXPECT_LE(e.length * per16, seg) << where;
                        EXPECT_LT(e.fine_offset * 2, 24 * seg) << where;
                    } else if (e.sound_type == 0) {
                        EXPECT_EQ(e.fine_offset, 0) << where;
                    }
                    // Pitched notes play whole: the sample outlasts them.
                    int sample_bytes = instrument_bytes(e.instrument);
                    // This applies to keyboards and to any note of another sound type whose
                    // instrument sample is embedded. The start plus the bytes played must fit
                    // inside the sample.
                    if (sample_bytes > 0 && (seg > 0 || e.sound_type != 0)) {
                        EXPECT_LE(e.fine_offset * 2 + e.length * per16, sample_bytes) << where;
                    }
                }
        }
        // The song needs more than 16 notes per pattern in use; for example, length 8 requires at
        // least 129 notes.
        EXPECT_GT(notes, 16 * s->length) << name << ": a song should be busy";
    }
}

// Deck A's level patterns are places to jump to: each starts on a kick and has a bass line
// and harmony of its own.
TEST(SongsEvents, DeckALevelPatternsStandAlone) {
    for (int n = 6; n <= 11; ++n) {
        const auto s = song("SONG" + std::to_string(n));
        ASSERT_NE(s, nullptr);
        for (int p = 0; p < s->length; ++p) {
            // Step 0 of track 0 must be on, and the kit test below reads that event's instrument
            // as the kick.
            EXPECT_EQ(event_at(*s, p, 0, 0).on, 1) << n << " pattern " << p;
            int bass = 0, harmony = 0;
            for (int st = 0; st < PATTERN_STEPS; ++st) {
                // Track 3 is counted as the bass and track 4 as the harmony; the harmony test
                // below also takes deck A's bass from track 3.
                bass += event_at(*s, p, 3, st).on;
                harmony += event_at(*s, p, 4, st).on;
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
        const auto s = song(name);
        ASSERT_NE(s, nullptr);
        for (int p = 0; p < s->length; ++p)
            for (int st = 0; st < PATTERN_STEPS; ++st) {
                int sum = 0;
                for (int t = 0; t < DECK_TRACKS; ++t) {
                    const NoteEvent& e = event_at(*s, p, t, st);
                    if (e.on) sum += e.volume;
                }
                // Volumes run from 1 to 10, so 36 allows, for example, three full-volume notes
                // plus one at 6 on the same step.
                EXPECT_LE(sum, 36) << name << " p" << p << " s" << st;
            }
    }
}

// ---- Variety and harmony --------------------------------------------------------------------

TEST(SongsVariety, KeysKitsAndLoopLengthsDiffer) {
    // No two songs share a key (tonic and scale).
    for (int a = 0; a <= 11; ++a)
        for (int b = a + 1; b <= 11; ++b) {
            // song_key gives a root and a 12-bit pitch class set. Two songs may share one of these
            // but not both.
            const songgen::SongKey ka = songgen::song_key(a), kb = songgen::song_key(b);
            EXPECT_FALSE(ka.root == kb.root && ka.pitch_classes == kb.pitch_classes) << a << " and " << b;
        }
    // Songs 1 to 5 loop over 8 to 16 bars.
    for (int n = 1; n <= 5; ++n) {
        const auto s = song("SONG" + std::to_string(n));
        ASSERT_NE(s, nullptr);
        EXPECT_GE(s->length, 8) << n;
        EXPECT_LE(s->length, 16) << n;
    }
    // Both kits play: kick 1 in some songs, kick 11 in others, each on deck A's first track.
    int kit_a = 0, kit_b = 0;
    for (int n = 0; n <= 11; ++n) {
        const auto s = song("SONG" + std::to_string(n));
        ASSERT_NE(s, nullptr);
        // The first event of each song's first pattern must use instrument 1 or 11, and each of
        // the two must open at least four of the twelve songs.
        const int kick = event_at(*s, 0, 0, 0).instrument;
        EXPECT_TRUE(kick == 1 || kick == 11) << n;
        kit_a += kick == 1;
        kit_b += kick == 11;
    }
    EXPECT_GE(kit_a, 4);
    EXPECT_GE(kit_b, 4);
}

// A jump between deck A's patterns is heard: every level song has sparse and full bars.
TEST(SongsVariety, LevelSongsChangeDensityBetweenSections) {
    for (int n = 6; n <= 11; ++n) {
        const auto s = song("SONG" + std::to_string(n));
        ASSERT_NE(s, nullptr);
        // fewest starts far above any possible count, so the first pattern sets it. A song whose
        // sparsest pattern has 20 notes needs a fullest pattern of at least 40.
        int fewest = 1 << 30, most = 0;
        for (int p = 0; p < s->length; ++p) {
            int notes = 0;
            for (const NoteEvent& e : s->patterns[p].events) notes += e.on;
            fewest = std::min(fewest, notes);
            most = std::max(most, notes);
        }
        EXPECT_GE(most, 2 * fewest) << n;
    }
}

// Deck B's lead lands on the chord deck A plays under it: on the first and third beats its
// pitch class is the root, third or fifth of the chord whose root deck A's bass starts on.
TEST(SongsHarmony, DeckBLeadStrongBeatsAreChordTonesOfDeckA) {
    for (int n : {0, 6, 7, 8, 9, 10, 11}) {
        const auto a = song("SONG" + std::to_string(n)), b = song("SONG" + std::to_string(n) + "B");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        const uint16_t key = songgen::song_key(n).pitch_classes;
        // Tests bit pc of the key's set. The pitch class is wrapped into 0..11, so negative input
        // works too.
        auto in_key = [&](int pc) { return (key >> (((pc % 12) + 12) % 12)) & 1; };
        int checked = 0;
        for (int p = 0; p < b->length; ++p) {
            // Deck B may be longer than deck A. Its pattern p sits over deck A's pattern p modulo
            // A's length, so B pattern 9 plays over A pattern 1 when A has 8 patterns.
            const Pattern& under = a->patterns[p % a->length];
            int root = -1;
            // The root is the note of the first bass event (track 3) in that deck A pattern.
            for (int st = 0; st < PATTERN_STEPS && root < 0; ++st)
                if (under.events[3 * PATTERN_STEPS + st].on) root = under.events[3 * PATTERN_STEPS + st].note;
            ASSERT_GE(root, 0) << n << " pattern " << p;
            // The third is minor when root + 3 is in the key, otherwise major. The fifth is
            // perfect when root + 7 is in the key, otherwise flattened. In C major over root D
            // (62), F (65) is in the key, so the third is 65, and A (69) is the fifth.
            const int third = in_key(root + 3) ? root + 3 : root + 4;
            const int fifth = in_key(root + 7) ? root + 7 : root + 6;
            // Steps 0 and 8 are taken as the first and third beats; a rest on either beat is
            // skipped.
            for (int st : {0, 8}) {
                const NoteEvent& e = event_at(*b, p, 0, st);
                if (!e.on) continue;
                const int pc = e.note % 12;
                EXPECT_TRUE(pc == root % 12 || pc == third % 12 || pc == fifth % 12)
                    << n << " pattern " << p << " step " << st << ": note " << e.note << " over root " << root;
                ++checked;
            }
        }
        // More than half of deck B's patterns, counted as checked notes, must land on these beats.
        EXPECT_GT(checked, b->length / 2) << n;
    }
}

TEST(SongsAutomation, RecordsHaveTheFixedLayoutAndValidControls) {
    for (const std::string& name : automation_names()) {
        const auto r = automation(name);
        ASSERT_NE(r, nullptr) << name;
        // "SONG7_AUTB" cuts to "SONG7" and gains "B", giving "SONG7B"; "SONG7_AUT" gives "SONG7".
        std::string song_name = name.substr(0, name.find("_AUT")) + (name.back() == 'B' ? "B" : "");
        const auto s = song(song_name);
        ASSERT_NE(s, nullptr) << song_name;
        // The count is bounded before any event slot is read as live.
        int count = r->event_count;
        ASSERT_GE(count, 0) << name;
        ASSERT_LE(count, AUTOMATION_EVENTS) << name;
        EXPECT_EQ(r->reserved, 0) << name;
        // Start pattern and start gain are only checked when the record has events.
        if (count > 0) {
            EXPECT_GE(r->start_pattern, 0) << name;
            EXPECT_LT(r->start_pattern, s->length) << name;
            EXPECT_GE(r->start_gain_db, -8) << name;
            EXPECT_LE(r->start_gain_db, 6) << name;
        }
        // Start set: flags of controls that act.
        for (int c = 0; c < CONTROL_STATES; ++c) {
            // Each start byte is 0 or 1, and a set byte must name a control whose kind is not
            // KIND_NONE.
            unsigned char b = r->start_set[c];
            ASSERT_LE(b, 1) << name << " start byte " << c;
            if (b) {
                EXPECT_NE(control_kind(c), KIND_NONE) << name << " start control " << c;
            }
        }
        // Memories: toggles of acting toggle controls, a pattern of the song, a gain in range.
        for (int m = 0; m < MEMORY_SLOTS; ++m) {
            const MemorySlot& mem = r->memories[m];
            ASSERT_LE(mem.used, 1) << name;
            // Reserved bytes must be zero even in unused memory slots.
            EXPECT_EQ(mem.reserved[0] | mem.reserved[1] | mem.reserved[2], 0) << name;
            if (!mem.used) continue;
            EXPECT_GE(mem.pattern, 0) << name << " memory " << m;
            EXPECT_LT(mem.pattern, s->length) << name << " memory " << m;
            EXPECT_GE(mem.gain_db, -8) << name << " memory " << m;
            EXPECT_LE(mem.gain_db, 6) << name << " memory " << m;
            for (int c = 0; c < CONTROL_STATES; ++c) {
                ASSERT_LE(mem.toggles[c], 1) << name;
                if (mem.toggles[c]) {
                    EXPECT_TRUE(control_is_toggle(c) && control_kind(c) != KIND_NONE)
                        << name << " memory " << m << " control " << c;
                }
            }
        }
        // Events: in time order, acting on their control's kind, never the stop-song control.
        int64_t last = 0;
        for (int i = 0; i < AUTOMATION_EVENTS; ++i) {
            const AutomationEvent& e = r->events[i];
            // Slots past event_count must hold the empty pattern: control -1, value -1, time 0.
            if (i >= count) {
                ASSERT_EQ(e.control_id, -1) << name << " slot " << i;
                ASSERT_EQ(e.value, -1) << name << " slot " << i;
                ASSERT_EQ(e.time, 0) << name << " slot " << i;
                continue;
            }
            std::string where = name + " event " + std::to_string(i);
            ASSERT_GE(e.control_id, 0) << where;
            ASSERT_LT(e.control_id, 314) << where;
            EXPECT_NE(e.control_id, 24) << where << ": no performance stops its deck";
            EXPECT_NE(e.control_id, 59) << where;
            const int m = control_memory(e.control_id);
            // An event's value is its control's kind, or 10300 for a control that maps to a memory
            // slot.
            EXPECT_TRUE(e.value == control_kind(e.control_id) || (m >= 0 && e.value == 10300)) << where;
            EXPECT_NE(e.value, -1) << where;
            EXPECT_GE(e.time, last) << where;
            last = e.time;
            // Controls 67 to 130 are checked as pattern choices: id - 67 must be a pattern of the
            // song, so id 70 needs a length above 3.
            if (e.control_id >= 67 && e.control_id <= 130) {
                EXPECT_LT(e.control_id - 67, s->length) << where;
            }
            // A memory recall may only name a slot marked used.
            if (m >= 0) {
                EXPECT_EQ(r->memories[m].used, 1) << where << ": recalls a stored memory";
            }
        }
    }
}

TEST(SongsAutomation, DeckALevelSongsAreEmptyAndPerformancesPlay) {
    for (int n : {0, 6, 7, 8, 9, 10, 11}) {
        std::string base = "SONG" + std::to_string(n);
        const auto a = automation(base + "_AUT");
        const auto b = automation(base + "_AUTB");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        if (n == 0)
            EXPECT_GE(a->event_count, 20) << base << ": the title song is performed on deck A too";
        else
            EXPECT_EQ(a->event_count, 0) << base << ": deck A follows the game, not a performance";
        ASSERT_GE(b->event_count, 20) << base;
        // A performance lasts more than a minute (times are in 1/10,000 s).
        EXPECT_GT(b->events[b->event_count - 1].time, 600000) << base;
    }
    // The title's deck A locks its first pattern, arms direct mode, picks modulator parts 6
    // and 4 and turns the memory bar on as it starts.
    const auto title = automation("SONG0_AUT");
    ASSERT_NE(title, nullptr);
    for (int id : {0, 60, 205, 211, 215}) EXPECT_EQ(title->start_set[id], 1) << id;
    // Song 7's deck B header mutes every track; its performance clears the masks at start.
    const auto song7b = song("SONG7B");
    ASSERT_NE(song7b, nullptr);
    // 255 sets all eight mute bits.
    EXPECT_EQ(song7b->mute_mask, 255);
}

// Replays a performance's mutes and playing modes the way the deck's controls change them
// (start set, toggles, memory recalls): the deck never falls silent, and it ends with every
// track playing and the song running freely through its patterns.
TEST(SongsAutomation, PerformancesKeepPlayingAndEndFree) {
    // Only the state the replay tracks: the mute bits, the loop lock, a three-way modulator choice
    // and a two-way retrigger choice.
    struct Modes {
        int mute = 0;
        bool loop_lock = false, modulator[3] = {}, retrigger[2] = {};
    };
    // Applies one control press as the test models it. A mute toggles its own bit, and the mask
    // ops flip the even bits (0x55) or the odd bits (0xaa), or set or clear all of them. Loop lock
    // toggles. Modulator and retrigger modes are radio groups: pressing the active mode turns the
    // group off, and pressing another mode switches to it. Kinds not listed leave the state alone.
    auto fire = [](Modes* s, int id) {
        switch (control_kind(id)) {
            case KIND_MUTE: s->mute ^= 1 << (id - CONTROL_MUTES); break;
            case KIND_MUTE_MASK_OPS + 0: s->mute ^= 0x55; break;
            case KIND_MUTE_MASK_OPS + 1: s->mute ^= 0xaa; break;
            case KIND_MUTE_MASK_OPS + 2: s->mute = 0xff; break;
            case KIND_MUTE_MASK_OPS + 3: s->mute = 0; break;
            case KIND_LOOP_LOCK: s->loop_lock = !s->loop_lock; break;
            case KIND_NOTE_MODES: {
                // The old value is read before the group is cleared, so pressing the mode that is
                // already on leaves every mode off.
                bool on = !s->modulator[id - CONTROL_NOTE_MODES];
                s->modulator[0] = s->modulator[1] = s->modulator[2] = false;
                s->modulator[id - CONTROL_NOTE_MODES] = on;
                break;
            }
            case KIND_RETRIGGER_MODES: {
                bool on = !s->retrigger[id - CONTROL_RETRIGGER_QUARTER];
                s->retrigger[0] = s->retrigger[1] = false;
                s->retrigger[id - CONTROL_RETRIGGER_QUARTER] = on;
                break;
            }
            default: break;
        }
    };
    for (const std::string& name : automation_names()) {
        const auto r = automation(name);
        ASSERT_NE(r, nullptr);
        if (r->event_count == 0) continue;
        Modes s;
        // The start set is fired in control order before any event.
        for (int id = 0; id < CONTROL_STATES; ++id)
            if (r->start_set[id]) fire(&s, id);
        EXPECT_LE(__builtin_popcount(s.mute), 5) << name << " at its start";
        for (int i = 0; i < r->event_count; ++i) {
            const AutomationEvent& e = r->events[i];
            // A memory recall replaces the whole state: the modes are reset, then the memory's
            // stored toggles are fired.
            if (e.value == KIND_MEMORY || e.value == MEMORY_BAR_BOTH_DECKS) {
                const int m = control_memory(e.control_id);
                ASSERT_GE(m, 0) << name << " event " << i;
                s = Modes{};
                for (int c = 0; c < CONTROL_STATES; ++c)
                    if (r->memories[m].toggles[c]) fire(&s, c);
            } else {
                fire(&s, e.control_id);
            }
            // At most five mute bits may be set after any event.
            EXPECT_LE(__builtin_popcount(s.mute), 5) << name << " after event " << i;
        }
        // When the last event has fired, every mute bit, the loop lock and every mode must be off.
        EXPECT_EQ(s.mute, 0) << name;
        EXPECT_FALSE(s.loop_lock) << name;
        for (bool on : s.modulator) EXPECT_FALSE(on) << name;
        for (bool on : s.retrigger) EXPECT_FALSE(on) << name;
    }
}
