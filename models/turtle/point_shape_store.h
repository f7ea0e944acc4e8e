// The sampled point-shape store, read from the "BTURTLES" image:
//   int32 N; N blocks of (int32 M, M x SamplePoint); N RectRecords. Little-endian.
// The image is checked whole before anything is copied, so a bad image never leads to a
// read past its end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "models/model_library.h"

// Exit codes of a refused image.
constexpr int exit_store_without_samples = 53662;     // N below 1, or no image at all
constexpr int exit_store_too_many_samples = 53663;    // N above 100
constexpr int exit_store_sample_too_large = 53664;    // a sample of more than 16,384 points (or fewer than 0)
constexpr int exit_store_size_mismatch = 53665;       // the image's size does not match its counts

// 0 when the image is sound, else the exit code that refuses it.
int check_point_shape_image(const unsigned char* data, size_t size);

// Fills sample_count, sample_point_counts, sample_points and sample_bounds from
// bturtles_data / bturtles_size; ends the process with the code above for a bad image.
void load_point_shape_store(ModelLibrary* library);
