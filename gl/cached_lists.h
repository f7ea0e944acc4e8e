// Cached display lists: a list compiled the first time a piece of geometry is drawn and
// called by a (group, item) key afterwards; and the guard every list builder shares.
#pragma once

#include <cstdint>

struct CachedListEntry {
    int32_t ids[8];     // GL list ids; compile and call use the first
    uint8_t flags[8];   // 1 = compiled
};

constexpr int cached_list_groups = 10;
constexpr int cached_list_group_size = 10000;
constexpr int cached_list_items = 3998;  // one per bridge a maze can hold

extern CachedListEntry cached_list_table[cached_list_groups * cached_list_group_size];

// 1 between glNewList and glEndList. Every display-list builder opens and closes its lists
// through open_guarded_list and close_guarded_list, which test and set it.
extern uint8_t list_compile_guard;

// Main thread. glNewList of `id` (compile only, or compile and execute) with the guard set;
// exits 9499 when another list is open.
void open_guarded_list(uint32_t id, bool and_execute = false);
// Clears the guard and ends the open list.
void close_guarded_list();

// Main thread, deferred_draw_mode clear. True: compiling now (the list is also drawn), the
// caller draws and then calls end_cached_list. False: the list exists and has been called.
// Exits 16439 (item beyond cached_list_items) and 9499 (another list is open).
bool begin_cached_list(uint32_t group, int32_t item);
// True when the list was closed; false (and nothing done) when it was already compiled.
// Exit 16440 for an item beyond cached_list_items.
bool end_cached_list(uint32_t group, int32_t item);
// Any drawing thread: call_display_list of the entry's list. Exits 16439 and 16455 (never
// compiled).
void call_cached_list(uint32_t group, int32_t item);
// Main thread (level build): deletes every compiled list and clears the table.
void delete_cached_lists();
