// The game frame's inputs: the ship, the camera and the music machine under the keys and pad.
#include "app/controls.h"

#include <algorithm>
#include <cmath>

#include "app/frame_state.h"
#include "audio/deck.h"
#include "audio/song_requests.h"
#include "game/ship_actions.h"
#include "hud/camera.h"
#include "hud/particle_emitters.h"
#include "hud/particle_pools.h"
#include "hud/particle_step.h"
#include "math/random_stream.h"
#include "models/model_library.h"
#include "world/world.h"

// -1 means no input holds a trigger, so the next trigger input posts.
int32_t last_music_trigger = -1;
int32_t last_move_direction = 0;
// Written by remember_pad_buttons after the game frame; it gives up thrust its press edge.
uint8_t thrust_button_latch;
uint8_t jukebox_up_latch, jukebox_down_latch;

namespace {

// Trigger ids: the camera keys, the two pattern keys, the bomb and retrigger inputs, and the
// ids that are only recorded (turbo, blow, suck).
enum MusicTrigger : int32_t {
    trigger_turbo = 1,
    trigger_blow = 2,
    trigger_suck = 3,
    trigger_bomb = 4,
    trigger_six = 6,
    trigger_seven = 7,
    trigger_zoom_in = 11,
    trigger_zoom_out = 12,
    trigger_near_camera = 13,
    trigger_far_camera = 14,
};

// Stick axis readings below 25535 or above 40000 count as a direction; values between them are the
// dead zone.
constexpr int32_t stick_low = 25535, stick_high = 40000;
constexpr int32_t exhaust_particles = 40;

bool key(int vk) { return frame_key_reader(vk) != 0; }
// Button numbers start at 1: button 1 is bit 0 and button 9 is bit 8.
bool pad(const FrameInputs& in, int n) { return (in.pad.buttons >> (n - 1)) & 1u; }

// Posts the pattern jump once per hold of the input `id`; a pending request drops it.
void post_music_trigger(int32_t id, int32_t value, bool retrigger) {
    // The same id held again posts nothing. A release of that id sets the cell back to -1, so the
    // next press posts again.
    if (last_music_trigger == id) return;
    post_music_action(&deck_a, MUSIC_ACTION_JUMP_PATTERN, value);
    // Bomb inputs also ask for a 16-step retrigger.
    if (retrigger) post_retrigger_step(&deck_a, 16);
    last_music_trigger = id;
}
// Stores the id without posting, so a later post from that same input is held back until its
// release.
void record_music_trigger(int32_t id) { last_music_trigger = id; }
void release_music_trigger(int32_t id) {
    if (last_music_trigger == id) last_music_trigger = -1;
}

void step_zoom(float* zoom, double step) {
    // Keeps the zoom in 0.2 to 0.8; for example, 0.8 + 0.05 gives 0.85, which is clamped to 0.8.
    float z = std::clamp(static_cast<float>(static_cast<double>(*zoom) + step), 0.2f, 0.8f);
    // In infection mode the high chase camera limits the zoom further through clamp_zoom.
    if (game_mode == GameMode::infection && world.camera_type == CameraType::high_chase) z = clamp_zoom(z, infection_chase_zoom);
    *zoom = z;
    set_camera_view(&world, z);
}

void turn_ship(float angle) {
    // Only the sign of the angle is used: each call turns the heading by 0.1 rad, whatever value
    // is passed.
    const float c = std::cos(0.1f), s = std::sin(0.1f) * (angle < 0.0f ? -1.0f : 1.0f);
    Vec2& h = world.ship.pose.ship_heading;
    h = Vec2{c * h.x - s * h.y, s * h.x + c * h.y};
    // Renormalising after each rotation keeps rounding from shrinking or growing the heading.
    normalize_vec2(&h);
}

// The steering push along the heading, forward (+1) or backward (-1).
void push_ship(float sign) {
    Vec2 u;
    // Each call adds 100 units of impulse along the unit heading.
    make_unit_vec2(world.ship.pose.ship_heading, &u);
    world.ship.pose.ship_impulse.x += u.x * 100.0f * sign;
    world.ship.pose.ship_impulse.y += u.y * 100.0f * sign;
}

void emit_steer_exhaust() {
    const PlayerShip& s = world.ship;
    for (int i = 0; i < exhaust_particles; ++i) {
        Particle p{};
        reset_particle_record(&p);
        p.alive = 1;
        p.kind = ParticleKind::point;
        Vec2 draw;
        p.colour[0] = 0.0f;
        p.colour[1] = static_cast<float>(static_cast<double>(make_random_signed_value(&draw, 0.7f, true)) + 0.2);
        p.colour[2] = static_cast<float>(static_cast<double>(make_random_signed_value(&draw, 0.7f, true)) + 0.2);
        p.life = 1.0f;
        p.decay = 0.06f;
        // The exhaust moves against the ship's velocity, 2 units above the ship, spread about a
        // third of its radius around it.
        p.velocity[0] = -s.pose.ship_velocity.x;
        p.velocity[1] = -s.pose.ship_velocity.y;
        p.position[0] = s.pose.ship_position.x + make_random_signed_value(&draw, s.pose.ship_radius / 3.0f, true);
        p.position[1] = s.pose.ship_position.y + make_random_signed_value(&draw, s.pose.ship_radius / 3.0f, true);
        p.position[2] = s.pose.ship_height + 2.0f;
        spawn_particle(&effect_particles, &p, -1);
    }
}

void fire_with(int32_t weapon, FrameInputs* in) {
    // A weapon of -1 keeps the selected weapon.
    if (weapon >= 0) world.ship.weapons.ship_weapon = weapon;
    fire_pressed = 1;
    fire_current_weapon(&world, true);
    // A move stays in progress only while the lazer is active; continue_ship_move then keeps
    // firing on the frames that follow.
    world.ship.pose.ship_move_in_progress = world.ship.weapons.lazer_active;
    // fired stops continue_ship_move from running again in this frame.
    in->fired = true;
}

void run_jukebox_key(int vk, uint8_t* latch, int32_t step) {
    if (!key(vk)) {
        *latch = 0;
        return;
    }
    // The latch allows one song step per press; letting the key go clears it.
    if (*latch) return;
    // Songs stay within 6 to 12. At 12 the plus key still asks for song 12 again.
    const int32_t song = std::clamp(deck_a.current_song.load() + step, 6, 12);
    request_song_both_decks(&deck_a, &deck_b, song);
    *latch = 1;
}

}  // namespace

void reset_control_cells() {
    // The zoom starts at 0.8, the top of step_zoom's range.
    view_zoom = 0.8f;
    last_music_trigger = -1;
    last_move_direction = 0;
    thrust_button_latch = jukebox_up_latch = jukebox_down_latch = 0;
}

FrameInputs read_frame_inputs(bool front) {
    FrameInputs in;
    in.front = front;
    // A failed poll reads as a centred pad with no buttons.
    if (gamepad_mode && !plat::input_readers.joystick(&in.pad)) in.pad = plat::JoystickState{};
    return in;
}

void handle_camera_keys(FrameInputs* in, float* zoom) {
    // While the camera is held, all four keys are ignored and each one releases its trigger.
    const bool free = world.camera_hold == 0;
    if (free && (key(plat::vk::fkey(2)) || pad(*in, 9))) {
        step_zoom(zoom, 0.05);
        post_music_trigger(trigger_zoom_out, seeded_value(12), false);
    } else {
        release_music_trigger(trigger_zoom_out);
    }
    if (free && (key(plat::vk::fkey(1)) || pad(*in, 10))) {
        step_zoom(zoom, -0.05);
        post_music_trigger(trigger_zoom_in, seeded_value(level + 11), false);
    } else {
        release_music_trigger(trigger_zoom_in);
    }
    if (free && key(plat::vk::fkey(3))) {
        if (game_mode == GameMode::infection) *zoom = clamp_zoom(*zoom, infection_switch_zoom);
        world.camera_type = CameraType::high_chase;
        post_music_trigger(trigger_near_camera, seeded_value(level + 50), false);
    } else {
        release_music_trigger(trigger_near_camera);
    }
    if (free && key(plat::vk::fkey(4))) {
        world.camera_type = game_mode == GameMode::infection ? CameraType::top_view : CameraType::low_chase;
        post_music_trigger(trigger_far_camera, seeded_value(level + 80), false);
    } else {
        release_music_trigger(trigger_far_camera);
    }
}

void handle_steering_keys(FrameInputs* in) {
    const bool left = key(plat::vk::LEFT) || in->pad.x < static_cast<uint32_t>(stick_low);
    const bool right = key(plat::vk::RIGHT) || in->pad.x > static_cast<uint32_t>(stick_high);
    const bool up = key(plat::vk::UP) || in->pad.y < static_cast<uint32_t>(stick_low);
    const bool down = key(plat::vk::DOWN) || in->pad.y > static_cast<uint32_t>(stick_high);
    // Holding left and right together turns +0.1 and then -0.1, so the heading comes back to where
    // it was.
    if (left) turn_ship(0.1f), in->steered = true;
    if (right) turn_ship(-0.1f), in->steered = true;
    if (up) {
        last_move_direction = 1;
        // Only forward sets steered; backward sets moved alone.
        in->steered = in->moved = true;
        push_ship(1.0f);
    }
    if (down) {
        last_move_direction = 2;
        in->moved = true;
        push_ship(-1.0f);
    }
    // Any direction input, turns included, emits the 40 exhaust particles.
    if (left || right || up || down) emit_steer_exhaust();
}

void handle_weapon_select_keys(FrameInputs*) {
    const auto select = [](SoundEffectId sound, void (*song_action)(Deck*), int32_t weapon) {
        play_game_sound(sound, 10, sfx_steal);
        song_action(&deck_a);  // nothing while automation plays or no song is current
        world.ship.weapons.ship_weapon = weapon;
    };
    // With both shifts held, the right shift runs last and leaves weapon 0.
    if (key(plat::vk::LSHIFT)) select(SoundEffectId::emitter_select, scramble_current_song, 1);
    if (key(plat::vk::RSHIFT)) select(SoundEffectId::ride, restore_current_song, 0);
}

void handle_fire_keys(FrameInputs* in) {
    if (gamepad_mode) {
        // Both buttons held fire twice in one frame, and the ship is left on weapon 1.
        if (pad(*in, 2)) fire_with(0, in);
        if (pad(*in, 4)) fire_with(1, in);
    } else if (key(plat::vk::SPACE)) {
        fire_with(-1, in);
    }
    // Left Alt fires up thrust on every frame it is held. Pad button 3 fires only on the frame it
    // goes down, because thrust_button_latch holds its state from the frame before.
    if (key(plat::vk::LMENU)) fire_up_thrust(&world.ship);
    else if (pad(*in, 3) && !thrust_button_latch) fire_up_thrust(&world.ship);
}

void continue_ship_move() {
    // A move whose lazer has ended is stopped here rather than fired.
    if (!world.ship.weapons.lazer_active) {
        world.ship.pose.ship_move_in_progress = 0;
        return;
    }
    fire_current_weapon(&world, false);
}

void handle_action_keys(FrameInputs* in) {
    if (key('6')) post_music_trigger(trigger_six, seeded_value(15), false);
    else release_music_trigger(trigger_six);
    if (key('7')) post_music_trigger(trigger_seven, seeded_value(13), false);
    else release_music_trigger(trigger_seven);
    // Three inputs share the bomb trigger, each with its own release.
    const bool bomb_key = !gamepad_mode && key('4');
    const bool bomb_button = gamepad_mode && pad(*in, 5);
    const bool retrigger_button = gamepad_mode && pad(*in, 7);
    // drop_bomb runs on every frame an input is held; the trigger only limits the music post.
    if (bomb_key) {
        drop_bomb(&world.ship);
        post_music_trigger(trigger_bomb, seeded_value(6), true);
    } else {
        release_music_trigger(trigger_bomb);
    }
    if (bomb_button) {
        drop_bomb(&world.ship);
        post_music_trigger(trigger_bomb, seeded_value(6), true);
    } else {
        release_music_trigger(trigger_bomb);
    }
    // The retrigger button jumps to the pattern already playing.
    if (retrigger_button) post_music_trigger(trigger_bomb, deck_a.current_pattern, true);
    else release_music_trigger(trigger_bomb);
    if (key('2') || pad(*in, 6)) {
        apply_suck_wind(&world);
        // Suck and blow only record their id; they post no music action.
        record_music_trigger(trigger_suck);
    } else {
        release_music_trigger(trigger_suck);
    }
    if (key('3') || pad(*in, 8)) {
        apply_blow_wind(&world);
        record_music_trigger(trigger_blow);
    } else {
        release_music_trigger(trigger_blow);
    }
}

void continue_cruise(FrameInputs* in) {
    // Only acts while turbo is on and no arrow moved the ship this frame. It pushes in the last
    // direction and sets moved, which lets handle_turbo_key keep turbo on after the arrows are
    // released.
    if (!world.ship.pose.turbo || in->moved) return;
    if (last_move_direction == 1) push_ship(1.0f);
    else if (last_move_direction == 2) push_ship(-1.0f);
    in->moved = true;
}

void handle_turbo_key(FrameInputs* in) {
    PlayerShip& s = world.ship;
    // Turbo needs a move this frame, either from the arrows or from continue_cruise.
    if ((key('1') || pad(*in, 1)) && in->moved) {
        s.pose.turbo = 1;
        s.pose.turbo_reverse = last_move_direction == 2;
        // The factor is 10 + 2 x level, kept within 10 to 50; for example, level 3 gives 16 and
        // level 20 or higher gives 50. It scales the whole impulse built up so far, on every frame
        // turbo is held.
        const float f = static_cast<float>(std::clamp(10 + 2 * level, 10, 50));
        s.pose.ship_impulse.x *= f;
        s.pose.ship_impulse.y *= f;
        record_music_trigger(trigger_turbo);
    } else {
        // Letting turbo go also clears the direction, so continue_cruise stops pushing.
        last_move_direction = 0;
        s.pose.turbo = 0;
        release_music_trigger(trigger_turbo);
    }
}

void remember_pad_buttons(const FrameInputs* in) { thrust_button_latch = pad(*in, 3); }

void handle_jukebox_keys(FrameInputs*) {
    run_jukebox_key(plat::vk::ADD, &jukebox_up_latch, 1);
    run_jukebox_key(plat::vk::SUBTRACT, &jukebox_down_latch, -1);
}

void handle_game_keys(FrameInputs* in) {
    const bool front = in->front;
    // The camera keys work on a copy, which is written back whether or not they ran.
    float zoom = view_zoom;
    if (front) handle_camera_keys(in, &zoom);
    view_zoom = zoom;
    if (front) {
        // The heading from before this frame's steering is kept as the previous heading.
        world.ship.pose.ship_previous_heading = world.ship.pose.ship_heading;
        handle_steering_keys(in);
        handle_pause_key();
        handle_weapon_select_keys(in);
    }
    // Cleared every frame, even without focus, so fire_pressed reflects only this frame's fire
    // inputs.
    fire_pressed = 0;
    if (front) handle_fire_keys(in);
    // A move in progress goes on even when the window is not in front.
    if (world.ship.pose.ship_move_in_progress && !in->fired) continue_ship_move();
    if (front) handle_action_keys(in);
    // Cruise also runs without focus, since turbo is switched off only inside handle_turbo_key,
    // which needs focus.
    continue_cruise(in);
    if (front) handle_turbo_key(in);
}
