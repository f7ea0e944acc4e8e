// Loading the sampled point-shape store.
#include "models/turtle/point_shape_store.h"

#include <cstring>

#include "platform/platform.h"

namespace {

// Size of one stored point, used to turn each sample's count M into its byte length.
constexpr size_t k_point_bytes = sizeof(SamplePoint);
constexpr size_t k_bounds_bytes = sizeof(RectRecord);
// The final block's length is N times this size, so the check and the copy depend on a record
// being exactly eight floats.
static_assert(sizeof(RectRecord) == 32, "bounds are eight floats");

// memcpy reads the four bytes whatever their alignment in the image, in the host's byte order.
int32_t read_int32(const unsigned char* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

// The checks run in stream order: the image pointer, the header, the range of N, then for each
// sample its count field, the range of M and its points, and last the bounds block, which must
// fill exactly what is left.
std::optional<plat::ExitPlace> check_point_shape_image(const unsigned char* data, size_t size) {
    if (data == nullptr) return plat::ExitPlace::point_store_without_samples;
    if (size < 4) return plat::ExitPlace::point_store_size_mismatch;
    const int32_t n = read_int32(data);
    if (n < 1) return plat::ExitPlace::point_store_without_samples;
    if (n > k_sample_slots) return plat::ExitPlace::point_store_too_many_samples;
    size_t offset = 4;
    for (int32_t s = 0; s < n; ++s) {
        // Offset never passes size after any step, so size - offset cannot wrap; comparing the
        // remainder avoids forming offset + length.
        if (size - offset < 4) return plat::ExitPlace::point_store_size_mismatch;
        const int32_t m = read_int32(data + offset);
        offset += 4;
        if (m < 0 || m > k_sample_slot_points) return plat::ExitPlace::point_store_sample_size;
        if (size - offset < size_t(m) * k_point_bytes) return plat::ExitPlace::point_store_size_mismatch;
        offset += size_t(m) * k_point_bytes;
    }
    // Exact equality refuses both a short bounds block and any trailing bytes.
    if (size - offset != size_t(n) * k_bounds_bytes) return plat::ExitPlace::point_store_size_mismatch;
    return std::nullopt;
}

// The reads below skip every check because check_point_shape_image has already accepted the same
// data and size; each M fits its sample slot.
void load_point_shape_store(ModelLibrary* library) {
    const unsigned char* data = library->bturtles_data;
    const std::optional<plat::ExitPlace> refused = check_point_shape_image(data, library->bturtles_size);
    if (refused) plat::fatal_exit(*refused);
    const int32_t n = read_int32(data);
    library->sample_count = n;
    size_t offset = 4;
    for (int32_t s = 0; s < n; ++s) {
        const int32_t m = read_int32(data + offset);
        offset += 4;
        library->sample_point_counts[s] = m;
        std::memcpy(library->sample_points[s], data + offset, size_t(m) * k_point_bytes);
        offset += size_t(m) * k_point_bytes;
    }
    std::memcpy(library->sample_bounds, data + offset, size_t(n) * k_bounds_bytes);
}
