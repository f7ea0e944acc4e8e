// The vector font and screen text.
#pragma once

// Compiles the display lists of the font's glyphs.
void build_font_lists();
