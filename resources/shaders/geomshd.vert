#version 330 compatibility
#extension GL_ARB_explicit_uniform_location : require
// Vertex program: the landscape look chosen by "vprog". Variant 0 shades the vertex colour
// by the real-time texture under its eye-space position, darkens it by the texture of unit 2
// under its ground position and fades it out towards 3000 units from the eye point.
// Every uniform has a fixed location, so it has the same one in each program that links
// this shader (the fragment program uses 0 to 9).

layout(location = 10) uniform int vprog;
layout(location = 11) uniform float glep0;  // eye point x
layout(location = 12) uniform float glep1;  // eye point y
layout(location = 13) uniform float glep2;  // eye point z
layout(location = 14) uniform float glep3;  // added to the eye distance; 0
layout(location = 15) uniform sampler2D vtn0;   // unit 0
layout(location = 16) uniform sampler2D vtnrt;  // unit 1, the real-time texture
layout(location = 17) uniform sampler2D vtn1;   // unit 2
layout(location = 18) uniform sampler2D vtn2;   // unit 3

void main() {
    vec4 colour;
    if (vprog == 0) {
        vec4 e = gl_ModelViewMatrix * gl_Vertex;
        vec4 k = textureLod(vtnrt, vec2(e.x / 5000.0, e.y / 5000.0), 0.0);
        gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
        vec4 n = textureLod(vtn1, vec2(gl_Vertex.x / 2500.0, gl_Vertex.y / 2500.0), 0.0) / 2.0;
        colour = gl_Color - n;
        colour.rgb = max(colour.rgb, vec3(0.0));
        float d = min(distance(gl_Position.xyz, vec3(glep0, glep1, glep2)) + glep3, 3000.0);
        float f = 1.0 - d / 3000.0;
        colour.rgb = colour.rgb / 3.0 + colour.rgb * k.r;
        colour = colour * f;
    } else {
        // Any other value: the vertex colour times the textures of units 0 and 3.
        gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
        colour = gl_Color * textureLod(vtn0, gl_MultiTexCoord0.st, 0.0) *
                 textureLod(vtn2, gl_MultiTexCoord0.st, 0.0);
    }
    gl_FrontColor = colour;
    gl_BackColor = colour;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_TexCoord[1] = gl_MultiTexCoord1;
    gl_TexCoord[2] = gl_MultiTexCoord2;
    gl_TexCoord[3] = gl_MultiTexCoord3;
    gl_TexCoord[4] = gl_MultiTexCoord4;
    gl_FogFragCoord = gl_FogCoord;
}
// end of vertex program
@

