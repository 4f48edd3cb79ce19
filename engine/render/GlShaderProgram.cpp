/*
 * Compiles and links a vertex and a fragment shader into one program object. Build puts the header
 * before each body, compiles both stages, links them and hands the program to an owner that
 * deletes it. Each failure path deletes the GL objects made so far and returns null with the
 * driver's log in the error text.
 */
#include "engine/render/GlShaderProgram.h"

#include <epoxy/gl.h>

#include <vector>

namespace engine {
namespace {

std::string InfoLog(GLuint object, bool isProgram) {
  GLint length = 0;
  if (isProgram) {
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  } else {
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  // The reported length counts the terminating null, so 1 means an empty log.
  if (length <= 1) return {};
  std::vector<char> text(static_cast<std::size_t>(length));
  if (isProgram) {
    glGetProgramInfoLog(object, length, nullptr, text.data());
  } else {
    glGetShaderInfoLog(object, length, nullptr, text.data());
  }
  return std::string(text.data());
}

GLuint Compile(GLenum stage, const std::string& source, std::string& error) {
  GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    // The log belongs to the shader object, so it is read before the object is deleted.
    error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + InfoLog(shader, false);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

std::string GlShaderProgram::WithHeader(std::string_view body, bool es) {
  // GLSL wants the version line ahead of all other code, so bodies must not bring their own.
  std::string source = es ? "#version 300 es\n" : "#version 330 core\n";
  source += "precision highp float;\nprecision highp int;\n";
  source += body;
  return source;
}

std::unique_ptr<GlShaderProgram> GlShaderProgram::Build(std::string_view vertexBody, std::string_view fragmentBody,
                                                        bool es, std::string& error) {
  GLuint vertex = Compile(GL_VERTEX_SHADER, WithHeader(vertexBody, es), error);
  if (!vertex) return nullptr;
  GLuint fragment = Compile(GL_FRAGMENT_SHADER, WithHeader(fragmentBody, es), error);
  if (!fragment) {
    glDeleteShader(vertex);
    return nullptr;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // A linked program no longer needs its shaders. Detaching them lets the deletes below free them
  // at once instead of when the program goes.
  glDetachShader(program, vertex);
  glDetachShader(program, fragment);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    error = "link: " + InfoLog(program, true);
    glDeleteProgram(program);
    return nullptr;
  }
  return std::unique_ptr<GlShaderProgram>(new GlShaderProgram(program));
}

GlShaderProgram::~GlShaderProgram() {
  if (program_) glDeleteProgram(program_);
}

int GlShaderProgram::Uniform(const char* name) const { return glGetUniformLocation(program_, name); }

}  // namespace engine
