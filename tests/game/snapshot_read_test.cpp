// The centre snapshot each game frame reads into its ring entry: by the time the frame's readers
// take an entry (ten frames later, the first frames taking frame 0's), it holds byte for byte
// what a plain read of that frame gave, whether the read goes through a pack buffer or not.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "game/game_frame.h"
#include "game_frame_fixture.h"
#include "gl/gl_ext.h"
#include "models/model_library.h"
#include "platform/platform.h"
#include "world/world.h"

namespace {

using Snapshot = std::vector<unsigned char>;

// What the frame being run showed its readers: the ring entry they take, copied when the
// frame's set-up has ended (no reader has run yet).
Snapshot reader_view;
void (*shell_step_done)(int32_t) = nullptr;
int frame_width = 0, frame_height = 0;
// The frame whose read finds no buffer in its entry (taken away once its readers have run, as
// they take that same entry), and the buffer to put back.
int64_t skipped_frame = -1;
unsigned char* skipped_buffer = nullptr;

void probe_step(int32_t step) {
    if (shell_step_done) shell_step_done(step);
    if (step == frame_step_setup) {
        const int64_t source = std::max<int64_t>(int64_t(frame_counter) - 10, 0);
        const unsigned char* entry = model_library.snapshot_ring[source % k_snapshot_ring_size];
        reader_view.assign(entry, entry + k_snapshot_bytes);
    }
    if (step == frame_step_text_items) {
        // A mark of the frame's own in the snapshot square, placed and coloured by the frame,
        // over the game's picture: every frame's snapshot differs from the others.
        const int x0 = (frame_width - 100) / 2, y0 = (frame_height - 100) / 2;
        const int f = int(frame_counter);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0 + (f * 7) % 70, y0 + (f * 13) % 60, 30, 40);
        glClearColor(float((f * 37) % 256) / 255.0f, float(255 - (f * 11) % 256) / 255.0f, float((f * 5) % 256) / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        if (f == skipped_frame) std::swap(skipped_buffer, model_library.snapshot_ring[f % k_snapshot_ring_size]);
    }
}

class SnapshotReadTest : public gameframe::GameFrameTest {
protected:
    // Wide enough for the 100 x 100 square, off the target's centre line in neither axis.
    SnapshotReadTest() { width = 160, height = 120; }

    void SetUp() override {
        GameFrameTest::SetUp();
        if (HasFatalFailure()) return;
        if (world.zone_slots[0] == nullptr) leveltest::build_level_now(0);
        saved_hooks = game_frame_hooks;
        shell_step_done = game_frame_hooks.step_done;
        game_frame_hooks.step_done = probe_step;
        frame_width = width, frame_height = height;
        saved_map = ext::glMapBufferARB;
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override {
        game_frame_hooks = saved_hooks;
        ext::glMapBufferARB = saved_map;
        GameFrameTest::TearDown();
    }

    // The square as a plain read of the finished frame gives it.
    Snapshot plain_read() const {
        GLint binding = -1;
        glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING_ARB, &binding);
        EXPECT_EQ(binding, 0) << "the frame leaves no pack buffer bound";
        Snapshot s(k_snapshot_bytes);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels((width - 100) / 2, (height - 100) / 2, 100, 100, GL_RGB, GL_UNSIGNED_BYTE, s.data());
        return s;
    }

    // Runs `frames` game frames from frame 0 on a zeroed ring, the read of frame `skipped` having
    // no target, and checks each frame's readers and, at the end, every entry against a model
    // of the ring filled by plain reads.
    void check_ring(int frames, int skipped) {
        land_snapshot_read();  // what an earlier test's last frame still owes
        for (unsigned char* entry : model_library.snapshot_ring) std::memset(entry, 0, k_snapshot_bytes);
        std::array<Snapshot, k_snapshot_ring_size> ring;
        ring.fill(Snapshot(k_snapshot_bytes, 0));
        frame_counter = 0;
        std::vector<Snapshot> shown;
        for (int f = 0; f < frames; ++f) {
            SCOPED_TRACE(f);
            const int entry = f % k_snapshot_ring_size;
            skipped_frame = skipped;
            run_frame_over_ship();
            skipped_frame = -1;
            if (skipped_buffer) std::swap(skipped_buffer, model_library.snapshot_ring[entry]);
            ASSERT_NE(model_library.snapshot_ring[entry], nullptr);
            ASSERT_EQ(frame_counter, uint32_t(f + 1));
            const Snapshot& expected = ring[std::max(f - 10, 0) % k_snapshot_ring_size];
            ASSERT_TRUE(reader_view == expected) << "the readers take the snapshot of frame " << std::max(f - 10, 0);
            shown.push_back(plain_read());
            for (int g = 0; g < f; ++g) ASSERT_FALSE(shown[g] == shown[f]) << "frames " << g << " and " << f << " alike";
            if (f != skipped) ring[entry] = shown[f];
        }
        land_snapshot_read();
        for (int k = 0; k < k_snapshot_ring_size; ++k)
            EXPECT_EQ(std::memcmp(model_library.snapshot_ring[k], ring[k].data(), k_snapshot_bytes), 0) << "entry " << k;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    GameFrameHooks saved_hooks{};
    PFNGLMAPBUFFERARBPROC saved_map = nullptr;
};

TEST_F(SnapshotReadTest, ReadersTakeEachFramesSnapshotTenFramesLaterThroughThePackBuffer) {
    ASSERT_NE(ext::glMapBufferARB, nullptr) << "the software renderer maps buffers";
    check_ring(23, -1);
    EXPECT_NE(model_library.snapshot_pack_buffer, 0u);
}

TEST_F(SnapshotReadTest, ReadWithoutPackBuffersFillsTheRingAlike) {
    ext::glMapBufferARB = nullptr;  // as a GL before 2.1 leaves it
    check_ring(23, -1);
}

// A frame whose entry has no buffer reads nothing, and leaves no copy owed to that entry: ten
// frames later its readers take the snapshot that was there before.
TEST_F(SnapshotReadTest, FrameWithoutTargetLeavesItsEntryAsItWas) { check_ring(23, 12); }

// The pack buffer goes with the library: a library destroyed with the context deletes it, and
// the next read makes another.
TEST_F(SnapshotReadTest, LibraryDeletesItsPackBufferAndTheNextReadMakesAnother) {
    frame_counter = 0;
    run_frame_over_ship();
    const GLuint made = model_library.snapshot_pack_buffer;
    ASSERT_NE(made, 0u);
    land_snapshot_read();
    static ModelLibrary second;
    construct_model_library(&second, 500);
    EXPECT_EQ(second.snapshot_pack_buffer, 0u);
    EXPECT_EQ(second.snapshot_pending_entry, -1);
    second.snapshot_pack_buffer = made;
    model_library.snapshot_pack_buffer = 0;
    destroy_model_library(&second);
    EXPECT_EQ(second.snapshot_pack_buffer, 0u);
    const auto is_buffer = reinterpret_cast<PFNGLISBUFFERARBPROC>(plat::gl_proc_address("glIsBufferARB"));
    ASSERT_NE(is_buffer, nullptr);
    EXPECT_FALSE(is_buffer(made)) << "deleted";
    run_frame_over_ship();
    EXPECT_NE(model_library.snapshot_pack_buffer, 0u);
    EXPECT_EQ(model_library.snapshot_pending_entry, 1);
    land_snapshot_read();
    EXPECT_EQ(model_library.snapshot_pending_entry, -1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
