/*
 * GLSL for three vertex and fragment pairs: meshes, lines and user interface. The mesh pair does
 * its lighting in the vertex stage, while the other two pass colours through unlit. The outputs of
 * a vertex stage must match the inputs of its fragment stage in name and type or the program will
 * not link, and vertex buffers must follow the attribute locations given here.
 */
#include "engine/render/BuiltinShaders.h"

namespace engine::BuiltinShaders {

// Meshes are shaded per vertex: the arena's flat faces come out the same as per pixel, and a
// software rasteriser or a phone's fill rate pays for one varying per pixel instead of the light.
// Both sides are shaded so that open (double-sided) meshes light correctly from behind.
const char* const MeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform vec4 uBaseColor;
uniform vec3 uEmission;
uniform float uWarning;
uniform vec3 uWarningColor;
uniform int uLit;
uniform vec3 uCameraPosition;
uniform vec3 uTowardSun;
uniform vec3 uSunColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform float uTime;
out vec3 vFrontColor;
out vec3 vBackColor;
out float vAlpha;
vec3 Shade(vec3 base, vec3 n, vec3 toEye) {
  // Wrapped lambert: the terminator is soft and the shadow side keeps some shape.
  float diffuse = clamp((dot(n, uTowardSun) + 0.35) / 1.35, 0.0, 1.0);
  vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
  float facing = 1.0 - clamp(dot(n, toEye), 0.0, 1.0);
  float rim = facing * facing * facing;
  return base * (ambient + uSunColor * diffuse) + rim * 0.3 * (uAmbientSky + base);
}
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  gl_Position = uViewProjection * world;
  float pulse = 0.65 + 0.35 * sin(uTime * 5.0);
  vec3 base = mix(uBaseColor.rgb * aColor.rgb, uWarningColor, uWarning * 0.5 * pulse);
  vec3 glow = uEmission + uWarningColor * (uWarning * 0.3 * pulse);
  vFrontColor = base + glow;
  vBackColor = vFrontColor;
  if (uLit != 0) {
    vec3 n = normalize(uNormalMatrix * aNormal);
    vec3 toEye = normalize(uCameraPosition - world.xyz);
    vFrontColor = Shade(base, n, toEye) + glow;
    vBackColor = Shade(base, -n, toEye) + glow;
  }
  vAlpha = uBaseColor.a * aColor.a;
}
)";

// Which side faces the camera is known only after rasterisation, so the vertex stage sends both
// colours and the choice falls here. With uLit at 0 the two are equal and the choice changes
// nothing.
const char* const MeshFragment = R"(
in vec3 vFrontColor;
in vec3 vBackColor;
in float vAlpha;
layout(location = 0) out vec4 fragColor;
void main() {
  fragColor = vec4(gl_FrontFacing ? vFrontColor : vBackColor, vAlpha);
}
)";

// There is no model matrix, so points must already be in world space.
const char* const LineVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// A line whose ends differ in colour blends from one to the other.
const char* const LineFragment = R"(
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
  fragColor = vColor;
}
)";

// Positions go through uProjection alone, so any placement or rotation must already be in the
// vertices.
const char* const UiVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uProjection * vec4(aPosition, 1.0);
}
)";

// A single-channel texture samples as (r, 0, 0, 1), which would draw glyphs as opaque red boxes,
// so uCoverage moves r into alpha over white. With r at 0.5 and a vertex colour of (1, 0, 0, 0.8)
// the result is (1, 0, 0, 0.4).
const char* const UiFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform int uCoverage;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 texel = texture(uTexture, vUv);
  if (uCoverage != 0) texel = vec4(1.0, 1.0, 1.0, texel.r);
  fragColor = vColor * texel;
}
)";

}  // namespace engine::BuiltinShaders
