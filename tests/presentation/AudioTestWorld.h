#pragma once
// A world for the music, sound-pool and vibration tests: a fresh resources folder holding the
// clips the test writes (the build's generated clips are not searched), the null sound backend,
// a manual clock, the desktop's Android recorder, and the log's warnings and errors collected.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "../engine/audio/TestWav.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/platform/RecordingAndroidBridge.h"

namespace game::test {

struct AudioTestWorld {
  static std::string MakeFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name) c = (c == '/' || c == ' ') ? '_' : c;
    auto dir = std::filesystem::temp_directory_path() /
               ("orvelle-presentation-audio-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
  }

  std::string folder = MakeFolder();
  engine::World world{engine::WorldOptions{.resourcesDir = folder, .logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  engine::Scene& scene = world.GetScene();
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  engine::RecordingAndroidBridge* bridge = nullptr;

  AudioTestWorld() {
    world.GetLog().MessageReceived.Subscribe([this](const std::string& text, const std::string&, engine::LogType type) {
      if (type == engine::LogType::Error) errors.push_back(text);
      if (type == engine::LogType::Warning) warnings.push_back(text);
    });
    engine::AudioClip::SetGeneratedFolder("");
    auto recorder = std::make_unique<engine::RecordingAndroidBridge>();
    bridge = recorder.get();
    engine::AndroidBridge::Install(std::move(recorder));
  }
  ~AudioTestWorld() { std::filesystem::remove_all(folder); }

  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const auto path = std::filesystem::path(folder) / (name + ".wav");
    std::filesystem::create_directories(path.parent_path());
    testwav::Save(path.string(), bytes);
  }
  // Mono at 22.05 kHz: the clip's length is what these tests use, and small files keep them quick.
  void WriteTone(const std::string& name, double seconds, double hz = 440.0) {
    Write(name, testwav::Sine(seconds, hz, 0.3, 22050, 1));
  }

  // Every clip the pool and the music player load, `seconds` long (music loops 3 s).
  void WriteGameClips(double seconds = 1.0) {
    for (const char* name : {"Sfx/ForceOrbCast", "Sfx/ForceOrbHit", "Sfx/Repulse", "Sfx/Blink", "Sfx/Elimination",
                             "Sfx/UpgradeSelected", "Sfx/RoundWin", "Sfx/MatchWin", "PresentationAudio/Shield",
                             "PresentationAudio/Block", "PresentationAudio/Shock", "PresentationAudio/Rewind",
                             "PresentationAudio/SplitterSplit", "PresentationAudio/MeteorWarning",
                             "PresentationAudio/MeteorImpact"}) {
      WriteTone(name, seconds);
    }
    WriteTone("Music/OrvelleMenuLoop", 3.0, 220.0);
    WriteTone("Music/OrvelleBattleLoop", 3.0, 330.0);
  }

  float Now() const { return const_cast<engine::World&>(world).GetTime().UnscaledTime(); }
  void Frame(double dt = 1.0 / 60.0) { app.Frame(dt); }
  // Frames of 1/60 s until the unscaled clock has advanced `seconds`.
  void Run(double seconds) { app.RunFor(seconds); }
};

}  // namespace game::test
