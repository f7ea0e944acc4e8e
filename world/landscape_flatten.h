// The features the flattening levels the ground under, and its first two passes on their own.
#pragma once

#include <cstdint>
#include <vector>

#include "math/rect.h"
#include "world/landscape.h"

struct Zone;

constexpr int32_t flatten_clearing_capacity = 32;
constexpr int32_t flatten_line_capacity = 32;  // the four arena edges included
constexpr float line_clearance = 150.0f;

enum class FlattenFeatureKind : uint8_t { bridge, hub, platform, clearing, line };

struct FlattenFeature {
    FlattenFeatureKind kind;
    Vec2 a, b;    // segment ends, or a the centre
    float reach;  // levelling reach: c, 2r, a or 150
    float r;      // hub and platform radius
};

// In test order: both lines of each bridge, hubs, platforms without charge, clearings, the
// arena edges and random lines. The clearings and lines take their draws here.
void gather_flatten_features(const Zone& zone, std::vector<FlattenFeature>* out);

// Pass 1 (the first feature in reach levels or clears a cell) and pass 2 (every feature
// beyond its reach ramps the ground back). Cells are tested against the features that can
// reach them; every_feature tests each against all, with the same result.
void level_landscape_cells(Landscape* landscape, const RectRecord& arena, const std::vector<FlattenFeature>& features,
                           bool every_feature);

// Takes the ground from every cell whose eight neighbours are low (below 0.03 or outside),
// scanning rows i and then columns j, a cell zeroed here reading as low for the cells after it.
void remove_low_ground(Landscape* landscape);
