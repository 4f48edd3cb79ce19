#include "engine/render/BuiltinShaders.h"

namespace engine::BuiltinShaders {

const char* const MeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
out vec3 vWorldPosition;
out vec3 vNormal;
out vec4 vColor;
void main() {
  vColor = aColor;
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorldPosition = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  gl_Position = uViewProjection * world;
}
)";

const char* const MeshFragment = R"(
in vec3 vWorldPosition;
in vec3 vNormal;
in vec4 vColor;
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
layout(location = 0) out vec4 fragColor;
void main() {
  float pulse = 0.65 + 0.35 * sin(uTime * 5.0);
  vec3 base = mix(uBaseColor.rgb * vColor.rgb, uWarningColor, uWarning * 0.5 * pulse);
  vec3 color = base;
  if (uLit != 0) {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 toEye = normalize(uCameraPosition - vWorldPosition);
    // Wrapped lambert: the terminator is soft and the shadow side keeps some shape.
    float diffuse = clamp((dot(n, uTowardSun) + 0.35) / 1.35, 0.0, 1.0);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    float rim = pow(1.0 - clamp(dot(n, toEye), 0.0, 1.0), 3.0);
    color = base * (ambient + uSunColor * diffuse) + rim * 0.3 * (uAmbientSky + base);
  }
  color += uEmission + uWarningColor * (uWarning * 0.3 * pulse);
  fragColor = vec4(color, uBaseColor.a * vColor.a);
}
)";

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

const char* const LineFragment = R"(
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
  fragColor = vColor;
}
)";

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
