#pragma once
// A linked OpenGL program built from shader bodies written in the common subset of GLSL 3.30
// core and GLSL ES 3.00: the version line (and default precisions) are put in front at compile
// time for the kind of context that is current. Needs a current context.
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class GlShaderProgram {
 public:
  // Null with `error` set when a stage does not compile or the program does not link.
  static std::unique_ptr<GlShaderProgram> Build(std::string_view vertexBody, std::string_view fragmentBody,
                                                bool es, std::string& error);
  // The full source a body is compiled from.
  static std::string WithHeader(std::string_view body, bool es);

  ~GlShaderProgram();
  GlShaderProgram(const GlShaderProgram&) = delete;
  GlShaderProgram& operator=(const GlShaderProgram&) = delete;

  unsigned int Handle() const { return program_; }
  // −1 when the program has no such active uniform.
  int Uniform(const char* name) const;

 private:
  explicit GlShaderProgram(unsigned int program) : program_(program) {}
  unsigned int program_;
};

}  // namespace engine
