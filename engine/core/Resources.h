#pragma once
// Authored data by resource name: "SpellCatalog" is <resources>/SpellCatalog.json,
// "Duelist/OrvelleDuelistVisual" is <resources>/Duelist/OrvelleDuelistVisual.json.
// Names are relative paths of letters, digits, '_', '-', '.', ' ' and '/'; anything else
// (absolute paths, "..") is refused. Parsed documents and typed assets are cached per world.
//
// A typed asset T provides
//   static std::shared_ptr<T> FromJson(const nlohmann::json& doc, std::string& error);
// returning null with `error` set when the data is bad.
#include <cstddef>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>

namespace engine {

class Resources {
 public:
  explicit Resources(std::string root);

  const std::string& Root() const { return root_; }
  static bool IsSafeName(std::string_view name);

  // The parsed document, or none with `error` set (missing file, bad JSON, unsafe name).
  std::optional<nlohmann::json> LoadJson(std::string_view name, std::string* error = nullptr);
  // How many documents have been asked for so far, cached or not (tests watch loaders with it).
  std::size_t DocumentRequests() const { return documentRequests_; }
  // Registers an in-memory document under a name (tests, generated data); replaces the cache.
  void Register(std::string name, nlohmann::json doc);

  // The asset, or null (the reason is logged once as an error).
  template <class T>
  std::shared_ptr<const T> Load(std::string_view name) {
    const auto key = std::make_pair(std::type_index(typeid(T)), std::string(name));
    if (auto it = typed_.find(key); it != typed_.end()) return std::static_pointer_cast<const T>(it->second);
    std::string error;
    std::shared_ptr<const T> asset;
    if (auto doc = LoadJson(name, &error)) {
      asset = T::FromJson(*doc, error);
    }
    if (!asset) ReportFailure(name, error);
    typed_[key] = asset;
    return asset;
  }
  // Hands over an asset already built from this name elsewhere (another world of the process):
  // Load<T>(name) returns it without reading a document. Assets are immutable once built, so
  // worlds may share them. A null asset is ignored: the name then loads as usual.
  template <class T>
  void Adopt(std::string_view name, std::shared_ptr<const T> asset) {
    if (asset) typed_[std::make_pair(std::type_index(typeid(T)), std::string(name))] = std::move(asset);
  }
  void ClearCache();

 private:
  void ReportFailure(std::string_view name, const std::string& error);
  std::string root_;
  std::map<std::string, nlohmann::json, std::less<>> documents_;
  std::size_t documentRequests_ = 0;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> typed_;
};

}  // namespace engine
