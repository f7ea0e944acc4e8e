// The sampled point-shape store, read from the "BTURTLES" image:
//   int32 N; N blocks of (int32 M, M x SamplePoint); N RectRecords. Little-endian.
// The image is checked whole before anything is copied, so a bad image never leads to a
// read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "models/model_library.h"
#include "platform/platform.h"

// Nothing when the image is sound, else the exit place that refuses it: no image or N below 1,
// N above 100, a sample of fewer than 0 or more than 16,384 points, or a size that does not
// match the counts.
std::optional<plat::ExitPlace> check_point_shape_image(const unsigned char* data, size_t size);

// Fills sample_count, sample_point_counts, sample_points and sample_bounds from
// bturtles_data / bturtles_size; ends the process at the refusing place for a bad image.
void load_point_shape_store(ModelLibrary* library);
