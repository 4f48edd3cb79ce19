#pragma once
// Bodies of the built-in shaders (no version line; see GlShaderProgram).
namespace engine::BuiltinShaders {

// Meshes: world-space normal and position out to the surface shader.
extern const char* const MeshVertex;
// Lit or unlit surface: wrapped (soft) lambert sun, hemispherical ambient, rim light,
// emission and the pulsing warning glow.
extern const char* const MeshFragment;
// Lines: world positions with vertex colours.
extern const char* const LineVertex;
extern const char* const LineFragment;
// User interface: positions through one projection, texture × vertex colour; single-channel
// textures (glyph pages) give coverage as alpha on white.
extern const char* const UiVertex;
extern const char* const UiFragment;

}  // namespace engine::BuiltinShaders
