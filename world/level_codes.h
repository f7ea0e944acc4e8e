// The four-letter level codes.
#pragma once

// Writes the table of level codes built at start-up.
void init_level_code_table();
