// The zone passes of built levels: the ship's zone of level 0, recorded on a second thread
// while this one replays, draws a lit picture with the same pixels as the finished recording
// replayed afterwards; and no scene pass of the first levels outgrows the RenderQueue or its
// side tables, from the level start or from high above.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/game_frame.h"
#include "gl/gl_wrappers.h"
#include "gl/layer_state_support.h"
#include "gl/render_queue.h"
#include "gl/render_replay.h"
#include "gl/shader_state.h"
#include "gl/view_state.h"
#include "hud/particle_pools.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "view/culling.h"
#include "scene/zone_pass.h"
#include "support/level_fixture.h"
#include "support/png_writer.h"
#include "world/world.h"
#include "world/zone.h"

namespace {

constexpr int width = 160, height = 120;

class ZonePassLevel : public leveltest::LevelTest {
protected:
    gltest::OffscreenTarget target;
    void SetUp() override {
        LevelTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(gltest::create_offscreen_target(&target, width, height));
        gltest::bind_offscreen_target(target);
        reset_gl_layer_state();
        bind_gl_thread();
    }
    void TearDown() override {
        reset_gl_layer_state();
        gltest::destroy_offscreen_target(&target);
        LevelTest::TearDown();
    }
    // A perspective view from the eye to the target; the frustum planes of the frame.
    static void look(Vec3 eye, Vec3 at) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60.0, double(width) / height, 10.0, 30000.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        eye_position = eye;
        look_at_point = at;
        gluLookAt(eye.x, eye.y, eye.z, at.x, at.y, at.z, 0, 0, 1);
        extract_frustum_planes();
        glGetFloatv(GL_MODELVIEW_MATRIX, current_matrix);
    }
    static Vec3 ship() {
        return Vec3{world.ship.pose.ship_position.x, world.ship.pose.ship_position.y, world.ship.pose.ship_height};
    }
    static void look_from_start() {
        const Vec3 s = ship();
        look(Vec3{s.x - 2000.0f, s.y, s.z + 2500.0f}, Vec3{s.x + 4000.0f, s.y, 0.0f});
    }
    static void look_from_high_above() {
        const Vec3 s = ship();
        look(Vec3{s.x - 10.0f, s.y, s.z + 20000.0f}, Vec3{s.x, s.y, 0.0f});
    }
    // The three passes of every active zone, as the scene worker records them in a frame.
    static void record_zone_passes(int pass) {
        for (int32_t k = 0; k < zone_count; ++k) {
            Zone* z = world.zone_slots[k];
            if (!z || !world.zone_states[k].active) continue;
            if (pass == 1) draw_zone_pass(z, 1, 0, 1);
        }
        for (int32_t k = 0; k < zone_count; ++k) {
            Zone* z = world.zone_slots[k];
            if (!z || !world.zone_states[k].active) continue;
            if (pass == 1) draw_zone_pass(z, 1, z->header.zone_index == world.ship.pose.ship_zone, 0);
            if (pass == 2) draw_zone_pass(z, 0, z->header.zone_index == world.ship.pose.ship_zone, 0);
        }
        if (pass == 2) draw_blended_effects(&model_library.level_texture);
    }
    // Over the ship's zone from above and behind, its arena's centre in the middle of the view.
    static void look_at_ship_zone() {
        const Zone& z = *find_zone(world.ship.pose.ship_zone);
        const RectRecord& r = z.header.arena_rect;
        const Vec3 c{(r.c0.x + r.c2.x) * 0.5f + z.header.origin[0], (r.c0.y + r.c3.y) * 0.5f + z.header.origin[1],
                     z.header.base_height};
        look(Vec3{c.x - 2600.0f, c.y - 1200.0f, c.z + 2600.0f}, c);
        cull_mesh_records(&world);
    }
    // A cleared target in the frame's GL state, light and base shader, and the matrix and colour
    // the recording starts from, as the frame begins its passes; white, whatever the last
    // drawing left.
    void begin_pass_frame() {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        keep_view_state();
        viewport_width = width;
        viewport_height = height;
        set_up_frame_drawing(&world);
        begin_render_frame();
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glMatrixMode(GL_MODELVIEW);
        glGetFloatv(GL_MODELVIEW_MATRIX, pass_matrix);
        load_software_state_from_gl();
    }
    // The modelview back as the pass found it, and the picture.
    std::vector<uint8_t> end_pass_frame() {
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(pass_matrix);
        glFinish();
        return gltest::read_pixels_rgba(0, 0, width, height);
    }
    void write_picture(const char* name, const std::vector<uint8_t>& pixels) {
        pngout::write_gl_rgba_png(std::string(QUELB_BUILD_DIR) + "/" + name, width, height, pixels);
    }
    // Lit pixels (channel sum over 30), and among them the teal of the landscape's motes, the
    // warm colours of the platforms and the near-white of lines and sparks.
    struct Shares {
        int32_t lit = 0, teal = 0, warm = 0, white = 0;
    };
    static Shares picture_shares(const std::vector<uint8_t>& p) {
        Shares s;
        for (size_t i = 0; i + 3 < p.size(); i += 4) {
            const int r = p[i], g = p[i + 1], b = p[i + 2];
            if (r + g + b <= 30) continue;
            ++s.lit;
            s.teal += g > r + 40 && b > r + 40;
            s.warm += r > b + 40;
            s.white += r > 150 && g > 150 && b > 150;
        }
        return s;
    }
    float pass_matrix[16] = {};
};

// What the ship zone's passes change besides the picture: the zone (its platforms, craft,
// markers and spawners), the ship, the two particle pools (motes emitted and stepped, sparks
// spawned), the frame's effect slots and the random cursor. Kept at construction; restore()
// puts it back, so that a second drawing starts from the world the first one found.
class PassStart {
public:
    PassStart()
        : zone_(std::make_unique<Zone>(*find_zone(world.ship.pose.ship_zone))),
          ship_(world.ship),
          effect_(keep_pool(effect_particles)),
          ambient_(keep_pool(ambient_particles)),
          effect_count_(model_library.level_texture.effect_count),
          cursor_(get_random_cursor()) {
        std::memcpy(effect_slots_, model_library.level_texture.effect_slot_table, sizeof effect_slots_);
    }
    void restore() const {
        *find_zone(zone_->header.zone_index) = *zone_;
        world.ship = ship_;
        put_pool_back(effect_, &effect_particles);
        put_pool_back(ambient_, &ambient_particles);
        model_library.level_texture.effect_count = effect_count_;
        std::memcpy(model_library.level_texture.effect_slot_table, effect_slots_, sizeof effect_slots_);
        set_random_cursor(cursor_);
    }

private:
    struct PoolCopy {
        ParticlePool counters;  // the same arrays as the pool's
        std::vector<Particle> particles;
        std::vector<int32_t> free_slots;
    };
    static PoolCopy keep_pool(const ParticlePool& p) {
        return PoolCopy{p, std::vector<Particle>(p.particles, p.particles + particle_pool_capacity),
                        std::vector<int32_t>(p.free_slots, p.free_slots + particle_pool_capacity)};
    }
    static void put_pool_back(const PoolCopy& c, ParticlePool* p) {
        *p = c.counters;
        std::copy(c.particles.begin(), c.particles.end(), p->particles);
        std::copy(c.free_slots.begin(), c.free_slots.end(), p->free_slots);
    }
    std::unique_ptr<Zone> zone_;
    PlayerShip ship_;
    PoolCopy effect_, ambient_;
    int32_t effect_count_;
    EffectSlot effect_slots_[effect_slot_capacity];
    uint32_t cursor_;
};

// The ship's zone as the frame draws it: pre-pass, main pass and craft pass, the ship's zone
// holding the player.
void draw_ship_zone_passes() {
    Zone* z = find_zone(world.ship.pose.ship_zone);
    ASSERT_NE(z, nullptr);
    draw_zone_pass(z, 1, 0, 1);
    draw_zone_pass(z, 1, 1, 0);
    draw_zone_pass(z, 0, 1, 0);
}

// Pixels of one picture that differ from the same place in the other.
int32_t differing_pixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int32_t n = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) n += std::memcmp(&a[i], &b[i], 3) != 0;
    return n;
}

// A zone pass records ops that only a replay carries out (shader states, colour masks, blend
// modes, stencil masks, meshes): drawn at once it would end the process. The finished
// recording replayed afterwards is the reference; both drawings start from the same world, in
// the frame's GL state and light.
TEST_F(ZonePassLevel, RecordingWhileReplayingDrawsWhatTheFinishedRecordingDraws) {
    built_in_world(0);
    world.culling_off = 0;
    frame_counter = 100;
    look_at_ship_zone();
    const bool live = random_stream.use_live_rand.load();
    set_live_rand(false);
    const PassStart start;
    // The finished recording, replayed afterwards on this thread.
    begin_pass_frame();
    static plat::Event* done = plat::create_event(true, false);
    plat::set_event(done);
    reset_render_pass();
    deferred_draw_mode = 1;
    draw_ship_zone_passes();
    const uint32_t ops = queue_length.load();
    replay_render_queue_until(done);
    deferred_draw_mode = 0;
    const std::vector<uint8_t> afterwards = end_pass_frame();
    // The same recorded on a second thread while this one replays, as the frame runs a pass.
    start.restore();
    begin_pass_frame();
    record_while_replaying(draw_ship_zone_passes);
    const std::vector<uint8_t> alongside = end_pass_frame();
    start.restore();
    set_live_rand(live);
    write_picture("zone_pass_level0_afterwards.png", afterwards);
    write_picture("zone_pass_level0_alongside.png", alongside);
    EXPECT_GT(ops, 5000u);
    EXPECT_EQ(queue_length.load(), ops);
    EXPECT_EQ(differing_pixels(afterwards, alongside), 0);
    const Shares s = picture_shares(alongside);
    std::printf("%u ops; of %d pixels %d lit, %d teal, %d warm, %d white\n", ops, width * height, s.lit, s.teal,
                s.warm, s.white);
    EXPECT_GT(s.lit, width * height / 8) << "the zone covers too little of the frame";
    EXPECT_GT(s.teal, width * height / 50);
    EXPECT_GT(s.warm, width * height / 200);
    EXPECT_GT(s.white, width * height / 200);
}

// Each of the first four levels, built here so that no earlier test's frames or builds change
// what is drawn: every pass records a real zone pass and fits the queue and its side tables.
// Level 0 from its start records about 2,300 shader states in pass 1, level 1 from above about
// 72,500 ops.
TEST_F(ZonePassLevel, NoPassOfTheFirstLevelsOutgrowsTheQueue) {
    constexpr uint32_t least_ops = 2000;
    for (int32_t n = 0; n <= 3; ++n) {
        built_afresh(n);
        world.culling_off = 0;
        frame_counter = 100;
        for (int view = 0; view < 2; ++view) {
            if (view == 0) look_from_start();
            else look_from_high_above();
            const char* where = view == 0 ? "start" : "above";
            for (int pass = 1; pass <= 2; ++pass) {
                SCOPED_TRACE(::testing::Message() << "level " << n << ", " << where << ", pass " << pass);
                model_library.level_texture.effect_count = 0;
                reset_render_pass();
                deferred_draw_mode = 1;
                record_zone_passes(pass);
                deferred_draw_mode = 0;
                EXPECT_GE(queue_length.load(), least_ops);
                EXPECT_LT(queue_length.load(), render_queue_capacity);
                EXPECT_LT(quad_record_index, quad_list_capacity);
                EXPECT_LE(shader_record_index, queue_length.load());
                EXPECT_LT(light_record_index, light_setup_capacity);
                EXPECT_LT(array_op_count, array_op_capacity);
                EXPECT_EQ(shader_stack_depth, 0);
                EXPECT_EQ(matrix_stack_depth, 0);
                std::printf("level %d, %s, pass %d: %u ops, %u quads, %u shader states, %u light set-ups\n", n,
                            where, pass, queue_length.load(), quad_record_index, shader_record_index,
                            light_record_index);
                reset_render_pass();
            }
        }
    }
}

}  // namespace
