// GL entry points looked up through the platform.
#include "gl/gl_ext.h"

#include "platform/platform.h"

// The set-up table, in lookup order: type, name.
#define QUELB_SETUP_ENTRY_POINTS(X)                            \
    X(PFNGLBINDBUFFERARBPROC, glBindBufferARB)                 \
    X(PFNGLGENBUFFERSARBPROC, glGenBuffersARB)                 \
    X(PFNGLBUFFERDATAARBPROC, glBufferDataARB)                 \
    X(PFNGLDELETEBUFFERSARBPROC, glDeleteBuffersARB)           \
    X(PFNGLDELETEOBJECTARBPROC, glDeleteObjectARB)             \
    X(PFNGLGETHANDLEARBPROC, glGetHandleARB)                   \
    X(PFNGLDETACHOBJECTARBPROC, glDetachObjectARB)             \
    X(PFNGLCREATESHADEROBJECTARBPROC, glCreateShaderObjectARB) \
    X(PFNGLSHADERSOURCEARBPROC, glShaderSourceARB)             \
    X(PFNGLCOMPILESHADERARBPROC, glCompileShaderARB)           \
    X(PFNGLCREATEPROGRAMOBJECTARBPROC, glCreateProgramObjectARB) \
    X(PFNGLATTACHOBJECTARBPROC, glAttachObjectARB)             \
    X(PFNGLLINKPROGRAMARBPROC, glLinkProgramARB)               \
    X(PFNGLUSEPROGRAMOBJECTARBPROC, glUseProgramObjectARB)     \
    X(PFNGLVALIDATEPROGRAMARBPROC, glValidateProgramARB)       \
    X(PFNGLGETUNIFORMLOCATIONARBPROC, glGetUniformLocationARB) \
    X(PFNGLUNIFORM1IARBPROC, glUniform1iARB)                   \
    X(PFNGLUNIFORM3FARBPROC, glUniform3fARB)                   \
    X(PFNGLUNIFORM1FVARBPROC, glUniform1fvARB)                 \
    X(PFNGLUNIFORM1FARBPROC, glUniform1fARB)                   \
    X(PFNGLACTIVETEXTUREARBPROC, glActiveTextureARB)           \
    X(PFNGLPROGRAMPARAMETERIEXTPROC, glProgramParameteriEXT)

// Looked up after the set-up table and never counted as missing, so callers test the pointer, or
// gl_has_framebuffer_objects, before use.
#define QUELB_OPTIONAL_ENTRY_POINTS(X)                                  \
    X(PFNGLGETOBJECTPARAMETERIVARBPROC, glGetObjectParameterivARB)      \
    X(PFNGLGETINFOLOGARBPROC, glGetInfoLogARB)                          \
    X(PFNGLGETACTIVEUNIFORMARBPROC, glGetActiveUniformARB)              \
    X(PFNGLGETUNIFORMIVARBPROC, glGetUniformivARB)                      \
    X(PFNGLGETUNIFORMFVARBPROC, glGetUniformfvARB)                      \
    X(PFNGLUNIFORM2FARBPROC, glUniform2fARB)                            \
    X(PFNGLUNIFORM4FARBPROC, glUniform4fARB)                            \
    X(PFNGLUNIFORMMATRIX4FVARBPROC, glUniformMatrix4fvARB)              \
    X(PFNGLGETATTRIBLOCATIONARBPROC, glGetAttribLocationARB)            \
    X(PFNGLBINDATTRIBLOCATIONARBPROC, glBindAttribLocationARB)          \
    X(PFNGLVERTEXATTRIBPOINTERARBPROC, glVertexAttribPointerARB)        \
    X(PFNGLENABLEVERTEXATTRIBARRAYARBPROC, glEnableVertexAttribArrayARB) \
    X(PFNGLDISABLEVERTEXATTRIBARRAYARBPROC, glDisableVertexAttribArrayARB) \
    X(PFNGLVERTEXATTRIB4FARBPROC, glVertexAttrib4fARB)                  \
    X(PFNGLCLIENTACTIVETEXTUREARBPROC, glClientActiveTextureARB)        \
    X(PFNGLMULTITEXCOORD2FARBPROC, glMultiTexCoord2fARB)                \
    X(PFNGLMULTITEXCOORD3FARBPROC, glMultiTexCoord3fARB)                \
    X(PFNGLBUFFERSUBDATAARBPROC, glBufferSubDataARB)                    \
    X(PFNGLMAPBUFFERARBPROC, glMapBufferARB)                            \
    X(PFNGLUNMAPBUFFERARBPROC, glUnmapBufferARB)                        \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                      \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                      \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)            \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)      \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)        \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                    \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)              \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                    \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)              \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                      \
    X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap)                        \
    X(PFNGLBLENDEQUATIONPROC, glBlendEquation)                          \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)                  \
    X(PFNGLPOINTPARAMETERFARBPROC, glPointParameterfARB)                \
    X(PFNGLPOINTPARAMETERFVARBPROC, glPointParameterfvARB)

namespace ext {
// Both tables expand from the same lists as the lookups, so each pointer's name and type match its
// lookup.
#define QUELB_DEFINE_ENTRY(type, name) type name = nullptr;
QUELB_SETUP_ENTRY_POINTS(QUELB_DEFINE_ENTRY)
QUELB_OPTIONAL_ENTRY_POINTS(QUELB_DEFINE_ENTRY)
#undef QUELB_DEFINE_ENTRY
}  // namespace ext

namespace {

// The array is sized gl_setup_entry_point_count, so a set-up table longer than 22 entries fails to
// compile.
const char* const setup_entry_names[gl_setup_entry_point_count] = {
#define QUELB_ENTRY_NAME(type, name) #name,
    QUELB_SETUP_ENTRY_POINTS(QUELB_ENTRY_NAME)
#undef QUELB_ENTRY_NAME
};

// Entries 1..4 (the buffer objects) may be missing.
constexpr int first_required_entry = 5;

}  // namespace

// A null lookup falls back to the platform's. n is the 1-based table position, raised before the
// test, so glDeleteObjectARB at n = 5 is the first entry whose absence counts; e.g. a driver
// lacking only glBindBufferARB and glUniform1iARB gives 1.
int load_gl_entry_points(GlProcLookup lookup) {
    if (!lookup) lookup = plat::gl_proc_address;
    int missing = 0;
    int n = 0;
#define QUELB_LOAD_SETUP(type, name)                                  \
    ++n;                                                              \
    ext::name = reinterpret_cast<type>(lookup(#name));                \
    if (!ext::name && n >= first_required_entry) ++missing;
    // Every entry is looked up even after a miss, so all pointers are filled before the count is
    // returned.
    QUELB_SETUP_ENTRY_POINTS(QUELB_LOAD_SETUP)
#undef QUELB_LOAD_SETUP
#define QUELB_LOAD_OPTIONAL(type, name) ext::name = reinterpret_cast<type>(lookup(#name));
    QUELB_OPTIONAL_ENTRY_POINTS(QUELB_LOAD_OPTIONAL)
#undef QUELB_LOAD_OPTIONAL
    return missing;
}

// Any nonzero count is fatal; optional entries never add to it.
void load_gl_entry_points_or_exit(GlProcLookup lookup) {
    if (load_gl_entry_points(lookup) != 0) plat::fatal_exit(plat::ExitPlace::gl_entry_point_missing);
}

// n is 1-based as in the header's numbering; 0, negatives and values above the count give null.
const char* gl_setup_entry_point_name(int n) {
    if (n < 1 || n > gl_setup_entry_point_count) return nullptr;
    return setup_entry_names[n - 1];
}

// Requires only the ten entry points that create, bind, attach and check framebuffers and
// renderbuffers; glBlitFramebuffer and glGenerateMipmap are not part of this test.
bool gl_has_framebuffer_objects() {
    return ext::glGenFramebuffers && ext::glDeleteFramebuffers && ext::glBindFramebuffer &&
           ext::glFramebufferTexture2D && ext::glFramebufferRenderbuffer && ext::glCheckFramebufferStatus &&
           ext::glGenRenderbuffers && ext::glDeleteRenderbuffers && ext::glBindRenderbuffer &&
           ext::glRenderbufferStorage;
}
