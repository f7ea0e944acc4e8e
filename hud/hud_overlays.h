// The HUD's overlays of the game frame: the compass, the upgrade panel, the gauges, the goal
// marker, the player overlay and the tinted sprites.
#pragma once

#include <cstdint>

struct Goal;
struct PlayerShip;
struct HudSpriteRecord;

// The compass at (0.93, 0.9) pointing from the ship at the goal.
void draw_compass_arrow(const float goal[2], const float ship_position[2], const float heading[2]);
// The upgrade panel near the window point; each level 1..3 lights one cell of its column.
void draw_status_grid(float fx, float fy, int32_t level1, int32_t level2, int32_t level3);
// A gauge at the window point: a disc and a needle at value / maximum of a full turn.
void draw_screen_marker(float fx, float fy, int32_t value, int32_t maximum, float r, float g, float b);
// The goal of the goal mode as two flickering discs, in the current modelview.
void draw_goal_marker(const Goal& goal);
// Main thread between the scene passes: the ship and everything that belongs to it.
void draw_player_overlay(PlayerShip& ship);
// One requested sphere patch.
void draw_tinted_sprite(const HudSpriteRecord& record);
