// The HUD's overlays of the game frame: the compass, the upgrade panel, the gauges, the help
// picture, the goal marker, the player overlay and the tinted sprites. Main thread, recording
// off; their direct GL lines and points do nothing while recording.
#pragma once

#include <cstdint>

#include "math/vector_math.h"

struct Goal;
struct PlayerShip;
struct HudSpriteRecord;

// The ship's body lists: flat indexes into the library's ribbon chain table.
constexpr int32_t ship_body_ribbon = 340;
constexpr int32_t ship_keel_ribbon = 421;
constexpr int32_t wake_layers = 10;
// Frames the lazer, suck and blow show after their action.
constexpr int32_t overlay_effect_frames = 10;
// The spiral's vertex bound: the angle limit alone allows 547.
constexpr int32_t overlay_spiral_capacity = 548;

// The compass at (0.93, 0.9) pointing from the ship at the goal.
void draw_compass_arrow(const float goal[2], Vec2 ship_position, Vec2 heading);
// Clockwise degrees (0..360) from the heading to the target; 0 when the target is the ship.
float compute_compass_angle(const float target[2], Vec2 ship_position, Vec2 heading);
// The upgrade panel near the window point; each level 1..3 lights one cell of its column.
void draw_status_grid(float fx, float fy, int32_t level1, int32_t level2, int32_t level3);
// The panel's code of cell (column, row): 0 dark, 1 a lit level, 2..4 and 10..12 fixed marks.
int32_t status_cell_code(int32_t column, int32_t row, int32_t level1, int32_t level2, int32_t level3);
// A gauge at the window point: a disc and a needle at value / maximum of a full turn.
void draw_screen_marker(float fx, float fy, int32_t value, int32_t maximum, float r, float g, float b);
// The needle's end from the gauge centre: (10 sin t, 10 cos t), t = value / maximum x 6.283.
void compute_gauge_needle(int32_t value, int32_t maximum, float out[2]);
// The help picture with its top-left pixel at the window point (eye depth 2500).
void draw_text_picture(float fx, float fy);
// The goal of the goal mode as two flickering discs, in the current modelview.
void draw_goal_marker(const Goal& goal);
// Main thread between the scene passes: the ship and everything that belongs to it; writes
// the ship's smoothed tilt, its trail and its effect counters.
void draw_player_overlay(PlayerShip& ship);
// The overlay's yellow spiral round the ship: vertices into out, returns their count.
int32_t build_overlay_spiral(float radius, float out[][3]);
// The ship's heading as degrees about z (0 along +y, growing counter-clockwise).
float compute_heading_angle(Vec2 heading);
// One requested sphere patch.
void draw_tinted_sprite(const HudSpriteRecord& record);
