// The title screen.
#pragma once

struct AppWindow;

// One title frame, including its own presenting. F10 ends the process.
void run_title_screen(AppWindow* window);
