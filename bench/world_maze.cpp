// Maze records and layout: time to construct ten maze graphs' records (their draws) and to
// link, dress and query a grid maze.
#include <chrono>
#include <cstdio>
#include <memory>

#include "math/random_stream.h"
#include "world/maze_dressing.h"
#include "world/maze_layout.h"
#include "world/maze_queries.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
    set_live_rand(true);
    crt_srand(1);
    auto g = std::make_unique<MazeGraph>();
    auto t0 = std::chrono::steady_clock::now();
    for (int zone = 0; zone < 10; ++zone) init_maze_graph_records(g.get());
    std::printf("maze graph records, 10 zones: %.1f ms\n", seconds_since(t0) * 1e3);

    t0 = std::chrono::steady_clock::now();
    g->zone_index = 0;
    g->settings.deck_height = 100.0f;
    g->settings.bridge_half_width = 25.0f;
    make_square_around(&g->arena, Vec2{}, 3125.0f);
    // A 9 x 9 grid of hubs 700 apart, each linked to its right and upper neighbours until the
    // link limit.
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 9; ++i) add_hub(g.get(), Vec2{(i - 4) * 700.0f, (j - 4) * 700.0f}, 80.0f);
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 9; ++i) {
            if (i < 8) link_hubs(g.get(), j * 9 + i, j * 9 + i + 1, 25.0f);
            if (j < 8) link_hubs(g.get(), j * 9 + i, (j + 1) * 9 + i, 25.0f);
        }
    update_bridge_lines(g.get());
    label_hub_components(g.get());
    dress_maze_bridges(g.get());
    std::printf("grid maze: %d hubs, %d links, %d line pairs, link and dress %.2f ms\n", g->hub_count,
                g->link_count, g->line_count, seconds_since(t0) * 1e3);

    t0 = std::chrono::steady_clock::now();
    int on = 0;
    for (int y = -3000; y < 3000; y += 20)
        for (int x = -3000; x < 3000; x += 20) on += test_point_on_maze(*g, Vec2{float(x), float(y)}, 5.0f);
    std::printf("90,000 point-on-maze queries: %.1f ms (%d on the maze)\n", seconds_since(t0) * 1e3, on);
    return 0;
}
