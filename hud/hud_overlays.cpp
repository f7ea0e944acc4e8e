#include "hud/hud_overlays.h"

// The HUD drawers are filled in by the HUD work; until then they draw nothing.
void draw_compass_arrow(const float*, const float*, const float*) {}

void draw_status_grid(float, float, int32_t, int32_t, int32_t) {}

void draw_screen_marker(float, float, int32_t, int32_t, float, float, float) {}

void draw_goal_marker(const Goal&) {}

void draw_player_overlay(PlayerShip&) {}

void draw_tinted_sprite(const HudSpriteRecord&) {}
