// The particle kinds on a real context: one frame's effect and ambient passes recorded and
// replayed into a picture of every kind (particle_kinds.png in the build folder), and the list
// and quad kinds drawing the same pixels at once and recorded.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "gl/layer_state_support.h"
#include "gl/line_buffer.h"
#include "gl/render_replay.h"
#include "hud/particle_drawing.h"
#include "hud/particle_passes.h"
#include "models/model_library.h"
#include "models/shapes/shape_library.h"
#include "particle_test_support.h"
#include "support/png_writer.h"
#include "support/view_setting.h"

namespace {

using namespace particletest;

// Renders particle kinds into a 512 by 256 offscreen picture split into 64-pixel cells, and checks
// each kind by counting coloured pixels in the cell where it was spawned. The fixture swaps the
// engine's cross, circle-outline and disc display list slots and both 32-pixel sprite textures for
// lists and a texture made here. It also installs the ambient batch hook, fixes the random seed
// and game mode, and restores all of it in TearDown. The spawn helpers fill the effect and ambient
// pools with one kind per cell. The first test replays a recorded frame and saves it as a PNG; the
// second compares a recorded replay with the same pass drawn directly, seeding identically before
// spawning and before each pass.
constexpr int picture_width = 512;
constexpr int picture_height = 256;
// Cell (4,3) spans x 256..319 and y 192..255, which is 4096 pixels, the most lit_in_cell can count
// for one cell.
constexpr int cell = 64;  // eight columns, four rows

// Compiles whatever body issues into a new display list without executing it and returns the list
// name; TearDown deletes the lists made this way.
GLuint compile(void (*body)()) {
    const GLuint id = glGenLists(1);
    glNewList(id, GL_COMPILE);
    body();
    glEndList();
    return id;
}

void circle_body(GLenum mode) {
    glBegin(mode);
    if (mode == GL_TRIANGLE_FAN) glVertex3f(0.0f, 0.0f, 0.0f);
    // 32 times 0.19635 is about 6.2832, so the 33 vertices trace one full unit circle, the last
    // landing on the first; with the fan's extra vertex at the origin it becomes a filled disc.
    for (int i = 0; i <= 32; ++i) glVertex3f(std::cos(i * 0.19635f), std::sin(i * 0.19635f), 0.0f);
    glEnd();
}

// A soft round sprite with alpha falling to 0 at its rim.
GLuint make_sprite_texture() {
    std::vector<uint8_t> rgba(32 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Distance from the grid centre in units of the 16-texel radius: texel (15,15) gives
            // about 0.044 and alpha 243, while a corner gives more than 1 and alpha 0.
            const float d = std::hypot(x - 15.5f, y - 15.5f) / 16.0f;
            const uint8_t a = d >= 1.0f ? 0 : uint8_t(255 * (1.0f - d));
            uint8_t* p = &rgba[(y * 32 + x) * 4];
            // RGB stays white everywhere, so only alpha varies across the sprite.
            p[0] = p[1] = p[2] = 255;
            p[3] = a;
        }
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Unbinds so later drawing does not start with this texture bound.
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}

class ParticleGl : public GlLayerContextTest<gltest::GlProgramTest> {
protected:
    void SetUp() override {
        GlLayerContextTest::SetUp();
        // Stops before any GL call when the base fixture has already failed fatally.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(gltest::create_offscreen_target(&picture, picture_width, picture_height));
        gltest::bind_offscreen_target(picture);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // One unit maps to one pixel with the origin at the bottom left, so the coordinates from
        // cell_centre land directly on picture pixels.
        glOrtho(0.0, picture_width, 0.0, picture_height, -2000.0, 2000.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);  // as the window sets it
        glAlphaFunc(GL_GREATER, 0.1f);
        // Keeps the engine's own list ids so TearDown can put them back after deleting the lists
        // compiled here.
        saved = {cross_list_5[0], circle_outline_list[0], disc_list[0]};
        // A cross of two 10-unit lines through the origin.
        cross_list_5[0] = int32_t(compile([] {
            glBegin(GL_LINES);
            glVertex3f(-5, 0, 0), glVertex3f(5, 0, 0), glVertex3f(0, -5, 0), glVertex3f(0, 5, 0);
            glEnd();
        }));
        circle_outline_list[0] = int32_t(compile([] { circle_body(GL_LINE_LOOP); }));
        disc_list[0] = int32_t(compile([] { circle_body(GL_TRIANGLE_FAN); }));
        sprite = make_sprite_texture();
        saved_sprite = model_library.sprite_texture_32;
        saved_ring = model_library.ring_sprite_texture_32;
        // Both sprite slots name the same soft disc, so kinds drawing with either one show it.
        model_library.sprite_texture_32 = model_library.ring_sprite_texture_32 = int32_t(sprite);
        // Replay draws ambient batches through this hook; TearDown clears it again.
        replay_hooks.draw_ambient_batches = draw_particle_batches;
        view.emplace();
        saved_mode = game_mode;
        game_mode = GameMode::goal;
        // The fixed seed and emptied pools give every test the same random sequence and no
        // leftover particles.
        crt_srand(1);
        set_live_rand(true);
        reset_particle_pools();
    }
    void TearDown() override {
        // Undoes SetUp: pools, game mode, view, hook and textures first, then the lists compiled
        // here are deleted before their slots get the saved ids back.
        reset_particle_pools();
        game_mode = saved_mode;
        view.reset();
        replay_hooks.draw_ambient_batches = nullptr;
        model_library.sprite_texture_32 = saved_sprite;
        model_library.ring_sprite_texture_32 = saved_ring;
        glDeleteTextures(1, &sprite);
        for (int32_t id : {cross_list_5[0], circle_outline_list[0], disc_list[0]}) glDeleteLists(GLuint(id), 1);
        cross_list_5[0] = saved[0];
        circle_outline_list[0] = saved[1];
        disc_list[0] = saved[2];
        gltest::destroy_offscreen_target(&picture);
        GlLayerContextTest::TearDown();
    }
    std::vector<uint8_t> pixels() { return gltest::read_pixels_rgba(0, 0, picture_width, picture_height); }
    // Pixels with any colour in cell (column, row), row 0 at the bottom.
    static int lit_in_cell(const std::vector<uint8_t>& p, int column, int row) {
        int n = 0;
        for (int y = row * cell; y < (row + 1) * cell; ++y)
            for (int x = column * cell; x < (column + 1) * cell; ++x) {
                // (y * 512 + x) * 4 addresses pixel (x, y); for example, cell (1,2) covers x
                // 64..127 and y 128..191.
                const uint8_t* q = &p[(size_t(y) * picture_width + x) * 4];
                // Only RGB is tested, so a pixel that has alpha but is black still counts as dark.
                n += (q[0] | q[1] | q[2]) != 0;
            }
        return n;
    }
    gltest::OffscreenTarget picture;
    GLuint sprite = 0;
    std::vector<int32_t> saved;
    int32_t saved_sprite = 0, saved_ring = 0;
    std::optional<viewtest::ViewSetting> view;
    GameMode saved_mode = GameMode::goal;
};

// For example, (4,3) gives (288, 224, 0).
Vec3 cell_centre(int column, int row) { return Vec3{column * cell + cell / 2.0f, row * cell + cell / 2.0f, 0.0f}; }

Particle at_cell(int16_t kind, int column, int row, float life, Vec3 colour) {
    Particle p = coloured_particle(kind, life, colour, cell_centre(column, row));
    p.decay = 0.05f;
    // The colour's components go in the order z, x, y, so a colour of (1, 0.3, 0.3) yields a blend
    // colour of (0.3, 1, 0.3).
    p.blend_colour[0] = colour.z;
    p.blend_colour[1] = colour.x;
    p.blend_colour[2] = colour.y;
    return p;
}

// The list and quad kinds, one per cell of the top row, and the object puff's rings.
void spawn_list_kinds() {
    // Each particle takes its own column of the top row, columns 0 to 6, which leaves column 7
    // empty.
    Particle cross = at_cell(3, 0, 3, 0.7f, Vec3{1.0f, 0.3f, 0.3f});
    spawn_particle(&effect_particles, &cross, -1);
    Particle puff = at_cell(8, 1, 3, 0.8f, Vec3{1.0f, 1.0f, 1.0f});
    puff.list = 3;
    spawn_particle(&effect_particles, &puff, -1);
    Particle streak = at_cell(10, 2, 3, 0.8f, Vec3{0.2f, 1.0f, 0.4f});
    // disc_list[0] holds the list compiled in SetUp only while the fixture is set up, so these
    // helpers must run inside a test.
    streak.list = disc_list[0];
    streak.scale[0] = streak.scale[1] = streak.scale[2] = 15.0f;
    spawn_particle(&effect_particles, &streak, -1);
    Particle sprite = at_cell(13, 3, 3, 0.5f, Vec3{1.0f, 0.8f, 0.2f});
    sprite.seed = 20000;
    spawn_particle(&effect_particles, &sprite, -1);
    Particle disc = at_cell(14, 4, 3, 0.6f, Vec3{0.3f, 0.5f, 1.0f});
    disc.list2 = disc_list[0];
    disc.scale[0] = disc.scale[1] = 40.0f;
    disc.scale[2] = 1.0f;
    spawn_particle(&effect_particles, &disc, -1);
    Particle ring = at_cell(15, 5, 3, 0.6f, Vec3{1.0f, 0.4f, 1.0f});
    ring.list2 = circle_outline_list[0];
    ring.scale[0] = ring.scale[1] = 40.0f;
    spawn_particle(&effect_particles, &ring, -1);
    Particle grow = at_cell(16, 6, 3, 0.3f, Vec3{1.0f, 1.0f, 0.3f});
    grow.list = disc_list[0];
    grow.scale[0] = grow.scale[1] = 30.0f;
    grow.scale[2] = 1.0f;
    spawn_particle(&effect_particles, &grow, -1);
}

// The point kinds in the second row, the batch kinds in the third; the bottom row stays dark.
void spawn_point_and_batch_kinds() {
    // 40 steps of 0.157 make 6.28 radians, one full turn, so the points ring the cell centre at
    // radius 20 and the fade particles trace an ellipse with half-axes 10 and 25.
    for (int i = 0; i < 40; ++i) {
        const float a = float(i) * 0.157f;
        Particle point = at_cell(1, 0, 2, 0.9f, Vec3{1.0f, 1.0f, 1.0f});
        point.position[0] += 20.0f * std::sin(a);
        point.position[1] += 20.0f * std::cos(a);
        spawn_particle(&effect_particles, &point, -1);
        Particle fade = at_cell(2, 1, 2, 0.5f, Vec3{1.0f, 1.0f, 0.0f});
        fade.position[0] += 10.0f * std::sin(a);
        fade.position[1] += 25.0f * std::cos(a);
        spawn_particle(&effect_particles, &fade, -1);
    }
    // The ambient pool's kinds sit in row 1: the mote in column 1, under in column 4 and glitter
    // in column 6.
    Particle mote = at_cell(30, 1, 1, 0.7f, Vec3{0.4f, 1.0f, 0.8f});
    mote.seed = 3001;  // a small one
    mote.list = 808;
    spawn_particle(&ambient_particles, &mote, -1);
    Particle under = at_cell(31, 4, 1, 0.5f, Vec3{1.0f, 0.6f, 0.2f});
    spawn_particle(&ambient_particles, &under, -1);
    // The ambient pool's own small kinds, blended.
    Particle glitter = at_cell(13, 6, 1, 0.5f, Vec3{0.5f, 1.0f, 1.0f});
    glitter.seed = 30000;
    spawn_particle(&ambient_particles, &glitter, -1);
}

void record_frame_passes() {
    // The two passes differ only in the second argument, 0 for the effect pool and 1 for the
    // ambient one, and the effect pool is drawn first.
    run_particle_pass(&effect_particles, 0, 0, 1);
    run_particle_pass(&ambient_particles, 1, 0, 1);
}

void run_recorded(const std::function<void()>& scene) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Resets the engine's tracked matrix as well as GL's, so the recorded transforms and GL's both
    // start from identity.
    load_identity_current_matrix();
    record_while_replaying(scene);
}

TEST_F(ParticleGl, EveryKindRecordedAndReplayedMakesAPicture) {
    spawn_list_kinds();
    spawn_point_and_batch_kinds();
    glPointSize(2.0f);
    // Runs outside the recorded scene, with the point size of 2 already set; the size is put back
    // to 1 once the replay is done.
    run_ambient_batch_pass();
    run_recorded(record_frame_passes);
    glPointSize(1.0f);
    const std::vector<uint8_t> p = pixels();
    EXPECT_TRUE(pngout::write_gl_rgba_png(std::string(QUELB_BUILD_DIR) + "/particle_kinds.png", picture_width,
                                          picture_height, p));
    struct Lit {
        int column, row;
        int at_least;
    };
    // Lower bounds per cell out of 4096, so the disc cell (4,3) needs more than a third of its
    // pixels lit.
    const Lit lit[] = {{0, 3, 10}, {1, 3, 40}, {2, 3, 40}, {3, 3, 300}, {4, 3, 1500}, {5, 3, 100},
                       {6, 3, 1000}, {0, 2, 60}, {1, 2, 60}, {1, 1, 60}, {4, 1, 1500}, {6, 1, 200}};
    for (const Lit& l : lit) EXPECT_GE(lit_in_cell(p, l.column, l.row), l.at_least) << l.column << " " << l.row;
    // Cells no particle reaches (the mote's sprite spills into the row below it).
    const Lit dark[] = {{7, 3, 0}, {7, 2, 0}, {7, 1, 0}, {3, 0, 0}, {5, 0, 0}, {7, 0, 0}};
    for (const Lit& l : dark) EXPECT_EQ(lit_in_cell(p, l.column, l.row), 0) << l.column << " " << l.row;
}

// Drawing at once leaves the LineBuffer's points undrawn, so the scene holds the list and quad
// kinds only.
TEST_F(ParticleGl, ListAndQuadKindsGiveTheSamePixelsRecordedAsAtOnce) {
    crt_srand(9);  // the same seeds both times
    spawn_list_kinds();
    crt_srand(5);
    // Draws straight into the picture; seeding 5 here and again inside the recorded scene lets
    // both runs draw the same random sequence.
    run_particle_pass(&effect_particles, 0, 0, 1);
    const std::vector<uint8_t> at_once = pixels();
    // Clears the picture, the pools and any recorded jobs so the second run starts the way the
    // first did.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    reset_particle_pools();
    reset_render_jobs();
    crt_srand(9);
    spawn_list_kinds();
    crt_srand(5);
    record_while_replaying([] {
        crt_srand(5);
        current_color[3] = 1.0f;  // GL's current alpha
        run_particle_pass(&effect_particles, 0, 0, 1);
    });
    const std::vector<uint8_t> replayed = pixels();
    EXPECT_GT(lit_in_cell(at_once, 4, 3), 1500);
    // The recorded turns convert degrees with the game's 3.1415 where the driver takes pi, which
    // may move a pixel on an edge: the same shapes in every cell, a handful of pixels apart.
    size_t differing = 0;
    // Steps one pixel, four bytes, at a time across all 131072 pixels and counts each pixel where
    // any of its bytes differ.
    for (size_t i = 0; i < at_once.size(); i += 4) differing += std::memcmp(&at_once[i], &replayed[i], 4) != 0;
    EXPECT_LE(differing, 10u);
    for (int column = 0; column < 8; ++column)
        EXPECT_NEAR(lit_in_cell(at_once, column, 3), lit_in_cell(replayed, column, 3), 5) << column;
}

}  // namespace
