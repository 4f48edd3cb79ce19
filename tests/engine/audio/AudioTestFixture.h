/*
 * Gives each audio test its own world, reading clips from a folder named after the running test,
 * and collects the text of log messages that are not Info so a test can assert on them. The order
 * of the members is the order of construction: the folder has to exist before the world takes its
 * path, and the error list before the subscription that fills it.
 */
#pragma once
// A world whose resources folder is a fresh temporary folder, for clips written by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestWav.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

struct AudioWorld : ::testing::Test {
  static std::string MakeFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto dir = std::filesystem::temp_directory_path() /
               ("orvelle-audio-" + std::string(info->test_suite_name()) + "-" + info->name());
    // Anything an interrupted earlier run left under the same name goes first, so no stale clip
    // can be loaded.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
  }
  std::string folder = MakeFolder();
  std::vector<std::string> errors;
  engine::World world{engine::WorldOptions{.resourcesDir = folder, .logEcho = false}};
  engine::Application app{world};
  engine::Scene& scene = world.GetScene();
  engine::EventToken logToken = world.GetLog().MessageReceived.Subscribe(
      [this](const std::string& text, const std::string&, engine::LogType type) {
        if (type != engine::LogType::Info) errors.push_back(text);
      });

  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const auto path = std::filesystem::path(folder) / (name + ".wav");
    // The name may hold a subfolder, as in "music/Loop", whose folder is made here.
    std::filesystem::create_directories(path.parent_path());
    testwav::Save(path.string(), bytes);
  }
  ~AudioWorld() override { std::filesystem::remove_all(folder); }
};
