#pragma once
// The tabbed work area: each window a module hands over (message 1230) becomes one tab. Tabs
// close through the module's CloseQuery, or at once when the window itself asked (1226).
#include <QPointer>
#include <QTabWidget>
#include <cstdint>
#include <vector>

#include "embedrecord.h"

class ModuleLibrary;

class WorkArea : public QTabWidget {
  Q_OBJECT
 public:
  explicit WorkArea(QWidget* parent = nullptr);
  ~WorkArea() override;

  // The module's widget whose nvWindowId is `window`, or null.
  static QWidget* FindModuleWindow(std::uint32_t window);

  // Embeds the window of `record` in a new tab and makes it current; null when no widget
  // carries that id. `module` answers Show and CloseQuery for it.
  QWidget* Embed(const EmbedRecord& record, const ModuleLibrary* module);

  // Asks the module (CloseQuery) and closes the tab when it agrees; true when closed.
  bool RequestClose(int index);
  // Closes every tab the modules agree to close; true when none is left.
  bool RequestCloseAll();
  // The window asked to be closed (1226): `nativeHandle` names it, 0 means the window that
  // has the focus, else the current tab. Closes without asking again.
  void CloseFromWindow(std::uint32_t nativeHandle);

  // The module window in tab `index`, or null.
  QWidget* WindowAt(int index) const;
  std::uint32_t WindowIdAt(int index) const;
  // Puts the focus back where it was in the current tab's window, else on its first control.
  void FocusCurrent();

 signals:
  void windowEmbedded(QWidget* window);
  void windowCountChanged(int count);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    QPointer<QWidget> window;
    QWidget* page = nullptr;
    std::uint32_t id = 0;
    std::uint32_t nativeHandle = 0;
    bool tagged = false;
    const ModuleLibrary* module = nullptr;
    QPointer<QWidget> lastFocus;  // where the focus was when the user left the tab
  };

  int IndexOfPage(const QWidget* page) const;
  Entry* EntryAt(int index);
  const Entry* EntryAt(int index) const;
  int IndexOfNative(std::uint32_t nativeHandle) const;
  int IndexOfFocus() const;
  void RemoveAt(int index);
  void WindowDestroyed(QObject* page);
  void RememberFocus(QWidget* now);

  std::vector<Entry> entries_;
};
