/*
 * Keeps one registry per process by storing its address in the host context, so every module
 * calling Instance finds the same object. Each added plug-in is also published under
 * "PLUGIN:DESC:" + name, and Release removes that key before the object is destroyed.
 */
#include "shell/core/pluginmanager.h"

#include "shell/core/shelllog.h"
#include "shell/hostctx/hostcontext.h"

namespace {

const char kInstanceKey[] = "PluginManager:Instance:Handle";
const std::string kDescPrefix = "PLUGIN:DESC:";

}  // namespace

PluginManager& PluginManager::Instance() {
  const auto& ctx = THostContext::Instance();
  // Only the key's presence decides, and the stored object is taken as a PluginManager.
  if (ctx.HasKey(kInstanceKey)) return *static_cast<PluginManager*>(ctx.GetObject(kInstanceKey));
  auto* manager = new PluginManager();
  ctx.SetObject(kInstanceKey, manager);
  return *manager;
}

void PluginManager::Destroy() {
  const auto& ctx = THostContext::Instance();
  if (!ctx.HasKey(kInstanceKey)) return;
  // Deleting runs the destructor, which releases every plug-in before the registry's own key is
  // removed.
  delete static_cast<PluginManager*>(ctx.GetObject(kInstanceKey));
  ctx.RemoveObject(kInstanceKey);
}

PluginManager::~PluginManager() {
  while (!plugins_.empty()) Release(plugins_.begin()->first);
}

void PluginManager::Add(const std::string& name, std::unique_ptr<TPlugin> plugin) {
  // Releasing first removes the old key and destroys the old object before the new one is
  // published under that name.
  if (plugins_.count(name)) Release(name);
  THostContext::Instance().SetObject(kDescPrefix + name, plugin.get());
  plugins_[name] = std::move(plugin);
}

TPlugin* PluginManager::Find(const std::string& name) const {
  auto it = plugins_.find(name);
  return it == plugins_.end() ? nullptr : it->second.get();
}

void PluginManager::Release(const std::string& name) {
  auto it = plugins_.find(name);
  if (it == plugins_.end()) return;
  try {
    // A failure to remove the key is only logged; the object is still erased.
    THostContext::Instance().RemoveObject(kDescPrefix + name);
  } catch (const std::exception& e) {
    ShellLogError(e.what());
  }
  // "Releasing plug-in object memory:" and "release complete", in GBK.
  ShellLogInfo("\xCA\xCD\xB7\xC5Plugin\xB6\xD4\xCF\xF3\xC4\xDA\xB4\xE6:" + name);
  plugins_.erase(it);
  ShellLogInfo("\xCA\xCD\xB7\xC5\xCD\xEA\xB3\xC9");
}
