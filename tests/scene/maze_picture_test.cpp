// A built maze's lists and two platform bodies drawn from above: every live hub, every bridge
// with an edge list and both platforms show up where their records put them. The picture goes
// to the build folder (maze_pictures/maze_lists.png).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <filesystem>
#include <memory>
#include <string>

#include "scene/scene_test_support.h"
#include "scene/maze_build_steps.h"
#include "support/gl_feedback.h"
#include "support/png_writer.h"
#include "world/platform_record.h"

namespace {

using namespace scenetest;

constexpr int picture_side = 512;
constexpr float picture_half = 3125.0f;

// The zone build's set-up of a round pad (type 5) and of a walled strip (type 12), reduced to
// the outline options the body reads, and their body lists.
void set_up_platforms(Platform* pad, Platform* strip) {
    const float black[3] = {0.0f, 0.0f, 0.0f};
    init_platform(pad);
    make_polygon_outline(&pad->outline, Vec2{2300.0f, 2300.0f}, 15, 200.0f, 0);
    Outline& p = pad->outline;
    p.top_height = p.helix_top = 20.0f;
    p.helix_pitch = 1.0f;
    p.top_rim = p.ray_top = 1;
    build_outline_lists(&p, false, black, false, false, false, false, true);
    init_platform(strip);
    make_rect_outline(&strip->outline, Vec2{-2600.0f, 2300.0f}, Vec2{-1900.0f, 2300.0f}, 60.0f, 0);
    Outline& s = strip->outline;
    s.top_height = s.helix_top = 120.0f;
    s.helix_pitch = 1.0f;
    s.top_rim = s.ray_top = s.helix_line = s.helix_band = 1;
    build_outline_lists(&s, false, black, false, false, false, false, true);
}

void call(int32_t id) {
    if (id > 0) glCallList(static_cast<GLuint>(id));
}

void draw_from_above(const MazeGraph& g, const Platform& pad, const Platform& strip) {
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gltest::load_ortho_view(picture_half, 5000.0);
    for (int32_t c = 0; c < g.crossing_count; ++c) call(g.crossings[c].list_id);
    for (int32_t i = 0; i < g.line_count; ++i) {
        const Bridge& b = g.bridges[i];
        for (int slot : {0, 1, 3, 5}) call(b.list_ids[slot]);
    }
    for (int32_t h = 0; h < g.hub_count; ++h) call(g.hub_outlines[h].list_ids[outline_body_list]);
    call(pad.outline.list_ids[outline_body_list]);
    call(strip.outline.list_ids[outline_body_list]);
    glFinish();
}

struct Picture {
    std::vector<uint8_t> rgba;
    bool drawn_at(Vec2 p) const {
        const int x = static_cast<int>((p.x + picture_half) / (2.0f * picture_half) * picture_side);
        const int y = static_cast<int>((p.y + picture_half) / (2.0f * picture_half) * picture_side);
        const uint8_t* px = &rgba[(static_cast<size_t>(y) * picture_side + x) * 4];
        return !(px[0] == 255 && px[1] == 0 && px[2] == 255);
    }
    // Some pixel within r of p.
    bool drawn_near(Vec2 p, float r) const {
        const float cell = 2.0f * picture_half / picture_side;
        for (float dy = -r; dy <= r; dy += cell)
            for (float dx = -r; dx <= r; dx += cell)
                if (dx * dx + dy * dy <= r * r && drawn_at(Vec2{p.x + dx, p.y + dy})) return true;
        return false;
    }
};

class MazePicture : public MazeListTest {
protected:
    gltest::OffscreenTarget big;
    void SetUp() override {
        MazeListTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(gltest::create_offscreen_target(&big, picture_side, picture_side));
        gltest::bind_offscreen_target(big);
    }
    void TearDown() override {
        gltest::destroy_offscreen_target(&big);
        gltest::bind_offscreen_target(target);
        MazeListTest::TearDown();
    }
};

TEST_F(MazePicture, HubsBridgesAndPlatformsAppearWhereTheyStand) {
    auto g = build_test_maze();
    draw_or_build_zone_maze(g, 0);
    auto pad = std::make_unique<Platform>(), strip = std::make_unique<Platform>();
    set_up_platforms(pad.get(), strip.get());
    while (glGetError() != GL_NO_ERROR) {
    }
    draw_from_above(*g, *pad, *strip);
    Picture pic{gltest::read_pixels_rgba(0, 0, picture_side, picture_side)};
    const auto folder = std::filesystem::path(QUELB_BUILD_DIR) / "maze_pictures";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(pngout::write_gl_rgba_png((folder / "maze_lists.png").string(), picture_side, picture_side, pic.rgba));

    int32_t hubs = 0, bridges = 0;
    for (int32_t h = 0; h < g->hub_count; ++h) {
        if (!g->hubs[h].live) continue;
        // A bend is drawn along its two edges, which need not pass its centre.
        if (g->hubs[h].bent) EXPECT_TRUE(pic.drawn_near(g->hubs[h].centre, g->hubs[h].radius)) << "hub " << h;
        else EXPECT_TRUE(pic.drawn_at(g->hubs[h].centre)) << "hub " << h;
        ++hubs;
    }
    for (int32_t i = 0; i < g->line_count; ++i) {
        if (g->bridges[i].list_ids[0] == -1) continue;
        const Vec2 mid = midpoint2(midpoint2(g->lines_a[i].start, g->lines_b[i].start),
                                   midpoint2(g->lines_a[i].end, g->lines_b[i].end));
        EXPECT_TRUE(pic.drawn_at(mid)) << "bridge " << i;
        ++bridges;
    }
    EXPECT_GE(hubs, 10);
    EXPECT_GE(bridges, 10);
    EXPECT_TRUE(pic.drawn_at(Vec2{2300.0f, 2300.0f}));   // the pad's top
    EXPECT_TRUE(pic.drawn_at(Vec2{-2250.0f, 2300.0f}));  // the strip's top
    EXPECT_TRUE(pic.drawn_at(Vec2{-2500.0f, -2500.0f}));  // the quadrilateral crossing's floor
    EXPECT_FALSE(pic.drawn_at(Vec2{-3000.0f, 3000.0f}));  // open ground
}

}  // namespace
