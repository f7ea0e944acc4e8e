// The resource table embedded at build time.
#include "platform/platform.h"

#include <cstring>

namespace plat {

extern const EmbeddedResource embedded_resources[];

// Scans up to the first entry whose name is null and returns the first entry that matches both
// name and type. On a miss, out is reset rather than left as it was.
bool find_resource(const char* name, const char* type, ResourceBytes* out) {
    for (const EmbeddedResource* r = embedded_resources; r->name; ++r) {
        if (std::strcmp(r->name, name) == 0 && std::strcmp(r->type, type) == 0) {
            out->data = r->begin;
            out->size = size_t(r->end - r->begin);
            return true;
        }
    }
    *out = ResourceBytes{};
    return false;
}

}  // namespace plat
