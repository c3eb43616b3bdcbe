#pragma once
// TOpenWindows: the module's open-window set. Every window the module hands to the host is
// inserted; a window leaves the set when it is destroyed (QObject::destroyed), so that shutdown
// destroys only live windows. Each window carries its 32-bit window id as the property
// "nvWindowId". User-interface thread only.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <set>

class TOpenWindows {
 public:
  TOpenWindows() = default;
  ~TOpenWindows();
  TOpenWindows(const TOpenWindows&) = delete;
  TOpenWindows& operator=(const TOpenWindows&) = delete;

  // Gives the window a fresh id (unless it has one) and inserts it; returns its id.
  std::uint32_t Insert(QWidget* window);
  bool Contains(const QWidget* window) const { return windows_.count(const_cast<QWidget*>(window)) != 0; }
  std::size_t Size() const { return windows_.size(); }
  // The open window of that id, or null.
  QWidget* Find(std::uint32_t id) const;
  // Destroys every window of the set at once (the set is then empty).
  void DestroyAll();

  static std::uint32_t WindowId(const QWidget* window);

 private:
  std::set<QWidget*> windows_;
};

// The module's open-window set; null until start-up creates it.
TOpenWindows* ModuleOpenWindows();
void CreateModuleOpenWindows();
// Destroys every window of the set and frees the set.
void FreeModuleOpenWindows();
