#pragma once
// PluginManager: the plug-in registry shared by every module of the client through the host
// context. Its address lives under "PluginManager:Instance:Handle"; each registered object is
// also published under "PLUGIN:DESC:" + its name. User-interface thread only.
#include <map>
#include <memory>
#include <string>

// Base of every plug-in object the registry owns.
class TPlugin {
 public:
  virtual ~TPlugin() = default;
};

class PluginManager {
 public:
  // The registry published in the host context, or a new one created and published there.
  static PluginManager& Instance();
  // Destroys the published registry (its objects first) and removes its key.
  static void Destroy();

  PluginManager(const PluginManager&) = delete;
  PluginManager& operator=(const PluginManager&) = delete;

  // Takes `plugin` under `name`, replacing (and releasing) an earlier object of that name.
  void Add(const std::string& name, std::unique_ptr<TPlugin> plugin);
  // The object of that name, or null.
  TPlugin* Find(const std::string& name) const;
  // Releases the object of that name: removes its PLUGIN:DESC: key and logs the release.
  void Release(const std::string& name);
  std::size_t Size() const { return plugins_.size(); }

 private:
  PluginManager() = default;
  ~PluginManager();
  std::map<std::string, std::unique_ptr<TPlugin>> plugins_;
};
