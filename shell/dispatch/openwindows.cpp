#include "shell/dispatch/openwindows.h"

#include <QCoreApplication>
#include <vector>

namespace {

const char kIdProperty[] = "nvWindowId";

std::uint32_t NextId() {
  static std::uint32_t last = 0;
  if (++last == 0) ++last;
  return last;
}

// A plain pointer, so that process exit destroys nothing behind the module's back: the set goes
// only through FreeModuleOpenWindows.
TOpenWindows*& Slot() {
  static TOpenWindows* set = nullptr;
  return set;
}

}  // namespace

TOpenWindows::~TOpenWindows() { DestroyAll(); }

std::uint32_t TOpenWindows::Insert(QWidget* window) {
  if (WindowId(window) == 0) window->setProperty(kIdProperty, QVariant::fromValue<quint32>(NextId()));
  if (windows_.insert(window).second)
    QObject::connect(window, &QObject::destroyed, [this, window] { windows_.erase(window); });
  return WindowId(window);
}

QWidget* TOpenWindows::Find(std::uint32_t id) const {
  if (id == 0) return nullptr;
  for (QWidget* window : windows_)
    if (WindowId(window) == id) return window;
  return nullptr;
}

void TOpenWindows::DestroyAll() {
  std::vector<QPointer<QWidget>> live(windows_.begin(), windows_.end());
  windows_.clear();
  // Once the host's application object is gone (process exit) widgets can no longer be
  // destroyed; the process releases them.
  if (QCoreApplication::instance() == nullptr) return;
  for (auto& window : live) delete window.data();
}

std::uint32_t TOpenWindows::WindowId(const QWidget* window) {
  QVariant id = window->property(kIdProperty);
  return id.isValid() ? id.value<quint32>() : 0;
}

TOpenWindows* ModuleOpenWindows() { return Slot(); }

void CreateModuleOpenWindows() {
  FreeModuleOpenWindows();
  Slot() = new TOpenWindows();
}

void FreeModuleOpenWindows() {
  delete Slot();
  Slot() = nullptr;
}
