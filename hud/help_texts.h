// The controls directions, shown by the loading screen and by the help overlay. The
// gamepad text is the same on both; the overlay's keyboard text ends before the last tip.
#pragma once

// The two keyboard texts are separate literals, so a change to a shared line must be made in both;
// this one adds the blue wind tip after the maze-game sentence. inline constexpr gives one array
// across translation units.
inline constexpr char keyboard_directions_long[] =
    "keyboard directions^^f1.zoom in , f2.zoom out , f3.camera a , f4.camera b^^space bar.current "
    "weapon , -u.d.l.r- arrows move^^1.turbo , 2.suck in , 3.blow out , 4.bomb^^left shift.emitter "
    "weapon select^^right shift.lazer weapon select^^f7.restart , f10.exit^^^to advance to the next "
    "level,^^destroy the specified number of .infected. platforms.^the number of remaining "
    "infections is in the lower^left corner of the screen.^^quelb is a -probabilistic maze- "
    "game.^^to gain more blue wind suck up blue trim flowers or dust balls";

// Matches the long text up to the maze-game sentence, with one caret fewer before it and no tip
// after.
inline constexpr char keyboard_directions_short[] =
    "keyboard directions^^f1.zoom in , f2.zoom out , f3.camera a , f4.camera b^^space bar.current "
    "weapon , -u.d.l.r- arrows move^^1.turbo , 2.suck in , 3.blow out , 4.bomb^^left shift.emitter "
    "weapon select^^right shift.lazer weapon select^^f7.restart , f10.exit^^^to advance to the next "
    "level,^^destroy the specified number of .infected. platforms.^the number of remaining "
    "infections is in the lower^left corner of the screen.^quelb is a -probabilistic maze- game.";

// Besides the pad buttons it names the keyboard's F7 and F10, and it ends with the same blue wind
// tip as the long keyboard text.
inline constexpr char gamepad_directions[] =
    "gamepad directions^^1.turbo , 2.lazer  , 3.up thrust ,  4.emitter^^start.zoom in , select.zoom "
    "out^^right trig up.suck , right trig low.blow^^left trig up.bomb , left trig dn.music "
    "retrig^^f7.restart , f10.exit^^^to advance to the next level,^^destroy the specified number of "
    ".infected. platforms.^the number of remaining infections is in the lower^left corner of the "
    "screen.^^quelb is a -probabilistic maze- game.^^to gain more blue wind suck up blue trim "
    "flowers or dust balls";
