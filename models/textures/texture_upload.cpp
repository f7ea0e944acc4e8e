#include "models/textures/texture_upload.h"

#include <GL/gl.h>

#include <cstring>

#include "gl/gl_wrappers.h"
#include "gl/render_queue.h"
#include "platform/platform.h"

namespace {

uint8_t repeat_staging_image[staging_image_pixels * 4];
uint8_t clamp_staging_image[staging_image_pixels * 4];

// Whether red, green and blue are equal in every pixel.
bool test_grey_image(const uint8_t* pixels, int32_t width, int32_t height) {
    const size_t n = size_t(width) * size_t(height) * 4;
    for (size_t i = 0; i < n; i += 4)
        if (pixels[i] != pixels[i + 1] || pixels[i] != pixels[i + 2]) return false;
    return true;
}

// A grey image handed to GL as the luminance and alpha it keeps (two bytes a pixel), which it
// stores as they are instead of converting the RGBA image. They are packed into a static
// buffer, or for a larger image into a block of huge pages made for the call.
void load_grey_image(const uint8_t* pixels, int32_t width, int32_t height) {
    static uint8_t packed_staging[staging_image_pixels * 2];
    const size_t count = size_t(width) * size_t(height);
    const size_t large_bytes = count > size_t(staging_image_pixels) ? count * 2 : 0;
    uint8_t* packed = packed_staging;
    if (large_bytes) {
        packed = static_cast<uint8_t*>(plat::map_zeroed_block(large_bytes));
        if (!packed) plat::fatal_exit(plat::ExitPlace::large_texture_copy_not_allocated);
    }
    for (size_t i = 0; i < count; ++i) {
        packed[2 * i] = pixels[4 * i];
        packed[2 * i + 1] = pixels[4 * i + 3];
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE8_ALPHA8, width, height, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE,
                 packed);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (large_bytes) plat::unmap_block(packed, large_bytes);
}

// Texturing on, bind, wrap and filters, the image, texturing off. GL calls only on the thread
// that owns the context. A grey image is kept as luminance and alpha: half the memory, and
// sampled as the RGBA image would be; it is handed over in that form, which GL stores as it is.
void load_texture_image(int32_t name, const uint8_t* pixels, int32_t width, int32_t height, GLint wrap) {
    record_render_op(texture_on, nullptr, 0, 0, 0, nullptr, 0);
    if (gl_calls_allowed()) {
        glBindTexture(GL_TEXTURE_2D, GLuint(name));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        plat::advise_heap_huge_pages();
        if (pixels && test_grey_image(pixels, width, height)) {
            load_grey_image(pixels, width, height);
        } else {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        }
    }
    record_render_op(texture_off, nullptr, 0, 0, 0, nullptr, 0);
}

void upload_staged(uint8_t* staging, int32_t name, const uint8_t* pixels, int32_t width, int32_t height,
                   GLint wrap) {
    if (width < 0 || height < 0 || int64_t(width) * height > staging_image_pixels) plat::fatal_exit(plat::ExitPlace::texture_outside_staging_image);
    std::memcpy(staging, pixels, size_t(width) * size_t(height) * 4);
    load_texture_image(name, staging, width, height, wrap);
}

}  // namespace

void upload_texture_repeat(ModelLibrary*, int32_t name, const uint8_t* pixels, int32_t width, int32_t height) {
    upload_staged(repeat_staging_image, name, pixels, width, height, GL_REPEAT);
}

void upload_texture_clamp(ModelLibrary*, int32_t name, const uint8_t* pixels, int32_t width, int32_t height) {
    upload_staged(clamp_staging_image, name, pixels, width, height, GL_CLAMP);
}

void upload_texture_4096(ModelLibrary*, int32_t name, const uint8_t* pixels) {
    load_texture_image(name, pixels, 4096, 4096, GL_REPEAT);
}

void upload_texture_512(ModelLibrary*, int32_t name, const uint8_t* pixels) {
    load_texture_image(name, pixels, 512, 512, GL_REPEAT);
}

const uint8_t* repeat_staging_pixels() { return repeat_staging_image; }
const uint8_t* clamp_staging_pixels() { return clamp_staging_image; }
