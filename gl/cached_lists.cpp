// Cached display lists.
#include "gl/cached_lists.h"

#include <GL/gl.h>

#include "gl/render_queue.h"
#include "platform/platform.h"

// Items are checked against cached_list_items before indexing; groups are not checked.
CachedListEntry cached_list_table[cached_list_groups * cached_list_group_size];
uint8_t list_compile_guard = 0;

namespace {

CachedListEntry& entry_of(uint32_t group, int32_t item) {
    return cached_list_table[group * cached_list_group_size + static_cast<uint32_t>(item)];
}

}  // namespace

// Opening while another list is open exits before glNewList, so lists never nest.
void open_guarded_list(uint32_t id, bool and_execute) {
    if (list_compile_guard) plat::fatal_exit(plat::ExitPlace::list_opened_inside_list);
    list_compile_guard = 1;
    plat::advise_heap_huge_pages();
    glNewList(static_cast<GLuint>(id), and_execute ? GL_COMPILE_AND_EXECUTE : GL_COMPILE);
}

void close_guarded_list() {
    list_compile_guard = 0;
    glEndList();
}

bool begin_cached_list(uint32_t group, int32_t item) {
    if (item >= cached_list_items) plat::fatal_exit(plat::ExitPlace::cached_list_item_out_of_range_on_open);
    CachedListEntry& e = entry_of(group, item);
    // A set flag means the list is complete, so it is called instead of compiled; the flag is set
    // only by end_cached_list.
    if (e.flags[0]) {
        call_display_list(e.ids[0]);
        return false;
    }
    e.ids[0] = static_cast<int32_t>(glGenLists(1));
    open_guarded_list(static_cast<uint32_t>(e.ids[0]), true);
    return true;
}

bool end_cached_list(uint32_t group, int32_t item) {
    if (item >= cached_list_items) plat::fatal_exit(plat::ExitPlace::cached_list_item_out_of_range_on_close);
    CachedListEntry& e = entry_of(group, item);
    // A compiled entry means begin returned false and opened no list, so there is nothing to
    // close.
    if (e.flags[0]) return false;
    e.flags[0] = 1;
    close_guarded_list();
    return true;
}

void call_cached_list(uint32_t group, int32_t item) {
    if (item >= cached_list_items) plat::fatal_exit(plat::ExitPlace::cached_list_item_out_of_range_on_call);
    const CachedListEntry& e = entry_of(group, item);
    if (!e.flags[0]) plat::fatal_exit(plat::ExitPlace::cached_list_not_built);
    call_display_list(e.ids[0]);
}

void delete_cached_lists() {
    for (CachedListEntry& e : cached_list_table) {
        // All eight id slots are walked, though compile and call only use the first.
        for (int k = 0; k < 8; ++k) {
            if (!e.flags[k]) continue;
            glDeleteLists(static_cast<GLuint>(e.ids[k]), 1);
            e.ids[k] = 0;
            e.flags[k] = 0;
        }
    }
}
