#pragma once
// Named sample markers around hot code. Cheap when nobody reads them: they count samples and
// total time for the benchmarks and the debug overlay.
#include <chrono>
#include <cstdint>
#include <string>

namespace engine {

class ProfilerMarker {
 public:
  explicit ProfilerMarker(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  std::uint64_t Samples() const { return samples_; }
  double TotalSeconds() const { return totalSeconds_; }

  class Sample {
   public:
    explicit Sample(ProfilerMarker& marker) : marker_(marker), start_(std::chrono::steady_clock::now()) {}
    ~Sample() {
      ++marker_.samples_;
      marker_.totalSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    Sample(const Sample&) = delete;
    Sample& operator=(const Sample&) = delete;

   private:
    ProfilerMarker& marker_;
    std::chrono::steady_clock::time_point start_;
  };

 private:
  std::string name_;
  std::uint64_t samples_ = 0;
  double totalSeconds_ = 0.0;
};

}  // namespace engine
