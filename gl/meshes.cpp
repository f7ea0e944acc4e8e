// Meshes.
#include "gl/meshes.h"

#include <GL/gl.h>

#include <cstring>

#include "gl/gl_wrappers.h"

// Holds up to 4096 mesh records whose client-memory arrays (int16 positions, RGBA bytes, int8
// normals, uint32 line indices) are drawn by key on the GL thread. A static initialiser empties
// every record and also sets zone_index to -1 and the centre to zero; reset_mesh_table clears the
// same fields but keeps zone_index, centre and extent. draw_meshes_with_key enables the client
// arrays once for the whole pass and calls draw_mesh for each matching record. draw_mesh sets the
// pointers for the chosen array set and issues one draw.
MeshRecord mesh_table[mesh_table_capacity];
int32_t mesh_count = 0;

namespace {

// Leaves zone_index, centre and extent untouched, and sets cull_test to 1 so that the culled flag
// takes effect by default.
void clear_record(MeshRecord& m) {
    m.in_use = m.has_colors = m.has_normals = m.culled = m.client_arrays = 0;
    m.cull_test = 1;
    m.position_buffer = m.color_buffer = m.normal_buffer = 0;
    m.key = 0;
    for (int s = 0; s < mesh_array_sets; ++s) {
        m.colors[s] = nullptr;
        m.positions[s] = nullptr;
        m.normals[s] = nullptr;
        m.indices[s] = nullptr;
        m.vertex_counts[s] = 0;
        m.index_counts[s] = 0;
    }
    m.buffer_index = 0;
    m.radius = 0.0f;
}

// Runs during static initialisation, after mesh_table has been zero-initialised as a global.
struct MeshTableInit {
    MeshTableInit() {
        for (MeshRecord& m : mesh_table) {
            clear_record(m);
            m.zone_index = -1;
            m.centre[0] = m.centre[1] = m.centre[2] = 0.0f;
        }
    }
} mesh_table_init;

}  // namespace

void reset_mesh_table() {
    for (MeshRecord& m : mesh_table) clear_record(m);
    mesh_count = 0;
}

void draw_mesh(uint32_t position_buffer, uint32_t color_buffer, uint32_t normal_buffer,
               uint32_t vertex_count, uint8_t has_colors, uint8_t has_normals,
               uint8_t client_arrays, const uint8_t* colors, const int16_t* positions,
               const int8_t* normals, int32_t mode, const uint32_t* indices,
               uint32_t index_count) {
    // Records in buffer objects are never made; only client memory is drawn.
    if (!client_arrays || !gl_calls_allowed()) return;
    // The GL_CURRENT_BIT push and pop restore the current colour and normal after the draw,
    // whatever the colour and normal arrays did to them.
    glPushAttrib(GL_CURRENT_BIT);
    glVertexPointer(3, GL_SHORT, 0, positions);
    // Mode 0 sets only the vertex pointer, matching draw_meshes_with_key, which enables only the
    // vertex array unless the mode is 1.
    if (mode == 0) {
        glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(vertex_count));
    } else {
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, colors);
        glNormalPointer(GL_BYTE, 0, normals);
        // Modes 2 and 3 also set colour and normal pointers, but draw_meshes_with_key enables
        // those arrays only for mode 1. Any mode outside 0 to 3 draws nothing.
        if (mode == 1)
            glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(vertex_count));
        else if (mode == 2)
            glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(vertex_count));
        else if (mode == 3)
            glDrawElements(GL_LINES, static_cast<GLsizei>(index_count), GL_UNSIGNED_INT, indices);
    }
    glPopAttrib();
}

void draw_meshes_with_key(int32_t key, int32_t mode) {
    // With an empty table, nothing is enabled or pushed.
    if (mesh_count == 0 || !gl_calls_allowed()) return;
    glPushAttrib(GL_CURRENT_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    if (mode == 1) {
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
    }
    // The arrays stay resident: the per-draw memory lock of the arrays is a no-op here.
    for (int32_t i = 0; i < mesh_count && i < mesh_table_capacity; ++i) {
        const MeshRecord& m = mesh_table[i];
        // The culled flag counts only when cull_test is set, so a record with cull_test 0 is drawn
        // regardless.
        if (!m.in_use || m.key != key || (m.cull_test && m.culled)) continue;
        // An out-of-range buffer_index falls back to set 0; for example, 9 draws set 0.
        const int b = m.buffer_index < mesh_array_sets ? m.buffer_index : 0;
        draw_mesh(m.position_buffer, m.color_buffer, m.normal_buffer, m.vertex_counts[b],
                  m.has_colors, m.has_normals, m.client_arrays, m.colors[b], m.positions[b],
                  m.normals[b], mode, m.indices[b], m.index_counts[b]);
    }
    // Disables exactly the client states that were enabled for this mode.
    glDisableClientState(GL_VERTEX_ARRAY);
    if (mode == 1) {
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
    }
    glPopAttrib();
}
