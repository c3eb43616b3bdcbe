/*
 * Tracks live widgets by a nonzero id kept as a dynamic property on each widget, with one
 * module-wide set that is created and freed explicitly. Insert tags a widget once and drops it
 * from the set when Qt destroys it. Find scans the set for an id. DestroyAll deletes whatever
 * remains, but only while the application object still exists.
 */
#include "shell/openwindows.h"

#include <QCoreApplication>
#include <memory>
#include <vector>

namespace {

const char kIdProperty[] = "nvWindowId";

std::uint32_t NextId() {
  static std::uint32_t last = 0;
  // Skips zero after wraparound, because zero is what WindowId reports for an untagged widget and
  // what Find rejects.
  if (++last == 0) ++last;
  return last;
}

std::unique_ptr<TOpenWindows>& Slot() {
  static std::unique_ptr<TOpenWindows> set;
  return set;
}

}  // namespace

TOpenWindows::~TOpenWindows() { DestroyAll(); }

std::uint32_t TOpenWindows::Insert(QWidget* window) {
  // A widget that already has an id keeps it, so inserting it again returns the same number.
  if (WindowId(window) == 0) window->setProperty(kIdProperty, QVariant::fromValue<quint32>(NextId()));
  // The destroyed handler is connected only on the first insertion, so a duplicate Insert adds no
  // second handler.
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
  // QPointer copies become null when deleting one window destroys another, which makes the later
  // delete a no-op. Clearing the set first means the destroyed handlers erase nothing during the
  // loop.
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

TOpenWindows* ModuleOpenWindows() { return Slot().get(); }

void CreateModuleOpenWindows() { Slot() = std::make_unique<TOpenWindows>(); }

void FreeModuleOpenWindows() { Slot().reset(); }
