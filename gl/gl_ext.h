// GL entry points beyond the ones libGL exports: shader objects, uniforms, attributes,
// texture units, buffer objects and framebuffer objects. Each is a function pointer looked
// up once through the platform and kept for the life of the process.
//
// Call them through the namespace: ext::glUseProgramObjectARB(program). A pointer that the
// driver does not provide stays null; the shader entry points are checked at start-up.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

namespace ext {

// The set-up table, in lookup order. 1..4 may be null; 5..22 end the process when null.
extern PFNGLBINDBUFFERARBPROC glBindBufferARB;                      // 1
extern PFNGLGENBUFFERSARBPROC glGenBuffersARB;                      // 2
extern PFNGLBUFFERDATAARBPROC glBufferDataARB;                      // 3
extern PFNGLDELETEBUFFERSARBPROC glDeleteBuffersARB;                // 4
extern PFNGLDELETEOBJECTARBPROC glDeleteObjectARB;                  // 5
extern PFNGLGETHANDLEARBPROC glGetHandleARB;                        // 6
extern PFNGLDETACHOBJECTARBPROC glDetachObjectARB;                  // 7
extern PFNGLCREATESHADEROBJECTARBPROC glCreateShaderObjectARB;      // 8
extern PFNGLSHADERSOURCEARBPROC glShaderSourceARB;                  // 9
extern PFNGLCOMPILESHADERARBPROC glCompileShaderARB;                // 10
extern PFNGLCREATEPROGRAMOBJECTARBPROC glCreateProgramObjectARB;    // 11
extern PFNGLATTACHOBJECTARBPROC glAttachObjectARB;                  // 12
extern PFNGLLINKPROGRAMARBPROC glLinkProgramARB;                    // 13
extern PFNGLUSEPROGRAMOBJECTARBPROC glUseProgramObjectARB;          // 14
extern PFNGLVALIDATEPROGRAMARBPROC glValidateProgramARB;            // 15
extern PFNGLGETUNIFORMLOCATIONARBPROC glGetUniformLocationARB;      // 16
extern PFNGLUNIFORM1IARBPROC glUniform1iARB;                        // 17
extern PFNGLUNIFORM3FARBPROC glUniform3fARB;                        // 18
extern PFNGLUNIFORM1FVARBPROC glUniform1fvARB;                      // 19
extern PFNGLUNIFORM1FARBPROC glUniform1fARB;                        // 20
extern PFNGLACTIVETEXTUREARBPROC glActiveTextureARB;                // 21
extern PFNGLPROGRAMPARAMETERIEXTPROC glProgramParameteriEXT;        // 22

// Further entry points, optional: null when the driver lacks them.
// Shader objects: status, logs, uniform read-back.
extern PFNGLGETOBJECTPARAMETERIVARBPROC glGetObjectParameterivARB;
extern PFNGLGETINFOLOGARBPROC glGetInfoLogARB;
extern PFNGLGETACTIVEUNIFORMARBPROC glGetActiveUniformARB;
extern PFNGLGETUNIFORMIVARBPROC glGetUniformivARB;
extern PFNGLGETUNIFORMFVARBPROC glGetUniformfvARB;
extern PFNGLUNIFORM2FARBPROC glUniform2fARB;
extern PFNGLUNIFORM4FARBPROC glUniform4fARB;
extern PFNGLUNIFORMMATRIX4FVARBPROC glUniformMatrix4fvARB;
// Vertex attributes.
extern PFNGLGETATTRIBLOCATIONARBPROC glGetAttribLocationARB;
extern PFNGLBINDATTRIBLOCATIONARBPROC glBindAttribLocationARB;
extern PFNGLVERTEXATTRIBPOINTERARBPROC glVertexAttribPointerARB;
extern PFNGLENABLEVERTEXATTRIBARRAYARBPROC glEnableVertexAttribArrayARB;
extern PFNGLDISABLEVERTEXATTRIBARRAYARBPROC glDisableVertexAttribArrayARB;
extern PFNGLVERTEXATTRIB4FARBPROC glVertexAttrib4fARB;
// Texture units.
extern PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB;
extern PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB;
extern PFNGLMULTITEXCOORD3FARBPROC glMultiTexCoord3fARB;
// Buffer objects.
extern PFNGLBUFFERSUBDATAARBPROC glBufferSubDataARB;
extern PFNGLMAPBUFFERARBPROC glMapBufferARB;
extern PFNGLUNMAPBUFFERARBPROC glUnmapBufferARB;
// Framebuffer objects (offscreen read-backs).
extern PFNGLGENFRAMEBUFFERSPROC glGenFramebuffers;
extern PFNGLDELETEFRAMEBUFFERSPROC glDeleteFramebuffers;
extern PFNGLBINDFRAMEBUFFERPROC glBindFramebuffer;
extern PFNGLFRAMEBUFFERTEXTURE2DPROC glFramebufferTexture2D;
extern PFNGLFRAMEBUFFERRENDERBUFFERPROC glFramebufferRenderbuffer;
extern PFNGLCHECKFRAMEBUFFERSTATUSPROC glCheckFramebufferStatus;
extern PFNGLGENRENDERBUFFERSPROC glGenRenderbuffers;
extern PFNGLDELETERENDERBUFFERSPROC glDeleteRenderbuffers;
extern PFNGLBINDRENDERBUFFERPROC glBindRenderbuffer;
extern PFNGLRENDERBUFFERSTORAGEPROC glRenderbufferStorage;
extern PFNGLBLITFRAMEBUFFERPROC glBlitFramebuffer;
extern PFNGLGENERATEMIPMAPPROC glGenerateMipmap;
// Blending and points.
extern PFNGLBLENDEQUATIONPROC glBlendEquation;
extern PFNGLBLENDFUNCSEPARATEPROC glBlendFuncSeparate;
extern PFNGLPOINTPARAMETERFARBPROC glPointParameterfARB;
extern PFNGLPOINTPARAMETERFVARBPROC glPointParameterfvARB;

}  // namespace ext

// Looks up one entry point by name; null when there is none.
using GlProcLookup = void* (*)(const char* name);

constexpr int gl_setup_entry_point_count = 22;

// Resolves every entry point above through `lookup` (the set-up table first, in its order).
// Returns how many of set-up entries 5..22 came back null; 0 means the shader path works.
int load_gl_entry_points(GlProcLookup lookup);

// The set-up's step: resolves through `lookup` (the platform's by default) and ends the
// process with exit code 101010 when one of set-up entries 5..22 is null.
void load_gl_entry_points_or_exit(GlProcLookup lookup = nullptr);

// Name of set-up entry n (1..22), as looked up.
const char* gl_setup_entry_point_name(int n);

// Whether the framebuffer-object entry points are all present.
bool gl_has_framebuffer_objects();
