/*
 * Hosts module windows as tabs. Embed finds a widget by its nvWindowId property, wraps it in a
 * scroll-area page, records an Entry in entries_ and adds the tab. Tab indexes are mapped to
 * entries by comparing page pointers, never by position, so moving tabs does not matter. Closing
 * goes through RequestClose, which asks the module's CloseQuery, or through CloseFromWindow, which
 * does not ask; both end in RemoveAt. RemoveAt deletes the page later, and the Entry is erased
 * only when the page's destroyed signal reaches WindowDestroyed. Application-wide focus changes
 * are recorded per entry and restored when the current tab changes.
 */
#include "workarea.h"

#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

#include "modulelibrary.h"

WorkArea::WorkArea(QWidget* parent) : QTabWidget(parent) {
  setObjectName("workArea");
  setTabsClosable(true);
  setMovable(true);
  setDocumentMode(true);
  setElideMode(Qt::ElideRight);
  connect(this, &QTabWidget::tabCloseRequested, this, [this](int index) { RequestClose(index); });
  connect(this, &QTabWidget::currentChanged, this, [this]() { FocusCurrent(); });
  // This uses qApp, so the QApplication must exist before any WorkArea is built. Giving this
  // object as the context drops the connection when the WorkArea is destroyed.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { RememberFocus(now); });
}

namespace {

// The first control of `window` that takes the focus by Tab, in its tab order.
QWidget* FirstFocusable(QWidget* window) {
  // The focus chain is shared by the whole top-level window. The walk starts just after `window`
  // and stops when it wraps back to it or the chain ends, and isAncestorOf skips widgets from
  // other tabs or the rest of the main window.
  for (QWidget* widget = window->nextInFocusChain(); widget != nullptr && widget != window;
       widget = widget->nextInFocusChain()) {
    if (window->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() &&
        widget->isVisibleTo(window) && widget->focusProxy() == nullptr) {
      return widget;
    }
  }
  return nullptr;
}

}  // namespace

void WorkArea::RememberFocus(QWidget* now) {
  if (now == nullptr) return;
  for (Entry& entry : entries_) {
    if (entry.window && entry.window->isAncestorOf(now)) entry.lastFocus = now;
  }
}

void WorkArea::FocusCurrent() {
  Entry* entry = EntryAt(currentIndex());
  if (entry == nullptr || !entry->window) return;
  QWidget* target = entry->lastFocus;
  // The remembered widget is dropped when it has been deleted (the QPointer is then null),
  // disabled or hidden. Then the window's own focus widget is tried, and after that the first
  // control in Tab order.
  if (target == nullptr || !target->isEnabled() || !target->isVisibleTo(entry->window)) {
    target = entry->window->focusWidget();
  }
  if (target == nullptr) target = FirstFocusable(entry->window);
  if (target != nullptr) target->setFocus(Qt::TabFocusReason);
}

WorkArea::~WorkArea() {
  // The pages die with this widget's children, after this object's members are gone.
  for (Entry& entry : entries_) {
    disconnect(entry.page, nullptr, this, nullptr);
    if (!entry.window) continue;
    disconnect(entry.window, nullptr, this, nullptr);
    entry.window->removeEventFilter(this);
  }
}

QWidget* WorkArea::FindModuleWindow(std::uint32_t window) {
  // This scans every widget in the application on each call, and the first one whose property
  // converts to an equal unsigned value wins.
  for (QWidget* widget : QApplication::allWidgets()) {
    QVariant id = widget->property("nvWindowId");
    if (id.isValid() && id.toUInt() == window) return widget;
  }
  return nullptr;
}

QWidget* WorkArea::Embed(const EmbedRecord& record, const ModuleLibrary* module) {
  QWidget* window = FindModuleWindow(record.window);
  if (window == nullptr) return nullptr;
  // A scroll area keeps a window larger than the work area usable instead of clipping it.
  auto* page = new QScrollArea;
  page->setObjectName(QStringLiteral("tabPage%1").arg(record.window));
  page->setFrameShape(QFrame::NoFrame);
  page->setWidgetResizable(true);
  // Clearing the window flags turns a top-level window into a plain child that the scroll area can
  // hold. Changing the flags hides the widget, so it is shown again after the tab is added.
  window->setWindowFlags(Qt::Widget);
  // The minimum is the smaller of the window's own hint and the record's size in each dimension.
  // For example, a hint of 800x600 and a record of 640x700 give 640x600, and anything bigger
  // scrolls.
  window->setMinimumSize(window->minimumSizeHint().boundedTo(QSize(record.width, record.height)));
  page->setWidget(window);
  window->installEventFilter(this);

  Entry entry;
  entry.window = window;
  entry.page = page;
  entry.id = record.window;
  entry.nativeHandle = record.nativeHandle;
  entry.tagged = record.tagged != 0;
  entry.module = module;
  // push_back can reallocate, so an Entry* from EntryAt must not be kept across Embed or
  // WindowDestroyed.
  entries_.push_back(entry);
  connect(page, &QObject::destroyed, this, &WorkArea::WindowDestroyed);
  // If the module deletes its window, the tab is removed. That deletes the page later, and the
  // page's destroyed signal then erases the entry.
  connect(window, &QObject::destroyed, this, [this, page]() {
    int index = IndexOfPage(page);
    if (index >= 0) RemoveAt(index);
  });

  QIcon icon =
      style()->standardIcon(entry.tagged ? QStyle::SP_FileDialogContentsView : QStyle::SP_FileDialogDetailedView);
  int index = addTab(page, icon, window->windowTitle());
  setTabToolTip(index, window->windowTitle());
  setCurrentIndex(index);
  window->show();
  if (module != nullptr) module->Show(record.window);
  // A new window takes the keys at once, in its first control.
  FocusCurrent();
  emit windowEmbedded(window);
  emit windowCountChanged(count());
  return window;
}

bool WorkArea::RequestClose(int index) {
  Entry* entry = EntryAt(index);
  if (entry == nullptr) return false;
  // The module is asked only while the window still exists and a module was given. A window that
  // is already gone, or one with no module, closes without asking.
  if (entry->window && entry->module != nullptr && !entry->module->CloseQuery(entry->id)) {
    return false;
  }
  RemoveAt(index);
  return true;
}

bool WorkArea::RequestCloseAll() {
  // The loop runs backwards because each removal shifts the later indexes down; going forwards
  // would skip the tab after every closed one. The result is true only if every module agreed.
  for (int index = count() - 1; index >= 0; --index) RequestClose(index);
  return count() == 0;
}

void WorkArea::CloseFromWindow(std::uint32_t nativeHandle) {
  // The tab is found in this order: the native handle, then the tab holding the focus, then the
  // current tab. A handle of 0 skips the first step, and with no tabs currentIndex() is -1, so
  // nothing is closed.
  int index = nativeHandle != 0 ? IndexOfNative(nativeHandle) : -1;
  if (index < 0) index = IndexOfFocus();
  if (index < 0) index = currentIndex();
  if (index >= 0) RemoveAt(index);
}

QWidget* WorkArea::WindowAt(int index) const {
  const Entry* entry = EntryAt(index);
  return entry != nullptr ? entry->window.data() : nullptr;
}

std::uint32_t WorkArea::WindowIdAt(int index) const {
  const Entry* entry = EntryAt(index);
  return entry != nullptr ? entry->id : 0;
}

bool WorkArea::eventFilter(QObject* watched, QEvent* event) {
  // Only title changes are handled here: the tab's text and tooltip follow the window's title. The
  // base result is returned, so the event still reaches the window.
  if (event->type() == QEvent::WindowTitleChange) {
    for (int index = 0; index < count(); ++index) {
      if (WindowAt(index) == watched) {
        setTabText(index, WindowAt(index)->windowTitle());
        setTabToolTip(index, WindowAt(index)->windowTitle());
      }
    }
  }
  return QTabWidget::eventFilter(watched, event);
}

int WorkArea::IndexOfPage(const QWidget* page) const { return indexOf(const_cast<QWidget*>(page)); }

WorkArea::Entry* WorkArea::EntryAt(int index) {
  // An out-of-range index gives a null page, which matches no entry, so the result is null.
  QWidget* page = widget(index);
  for (Entry& entry : entries_) {
    if (page != nullptr && entry.page == page) return &entry;
  }
  return nullptr;
}

const WorkArea::Entry* WorkArea::EntryAt(int index) const { return const_cast<WorkArea*>(this)->EntryAt(index); }

int WorkArea::IndexOfNative(std::uint32_t nativeHandle) const {
  for (const Entry& entry : entries_) {
    if (!entry.window) continue;
    // internalWinId() is 0 while the widget has no native window, so 0 is never compared. A match
    // is either the handle recorded at embed time or the current id cut to 32 bits.
    auto current = static_cast<std::uint32_t>(entry.window->internalWinId());
    if (entry.nativeHandle == nativeHandle || (current != 0 && current == nativeHandle)) {
      return IndexOfPage(entry.page);
    }
  }
  return -1;
}

int WorkArea::IndexOfFocus() const {
  QWidget* focus = QApplication::focusWidget();
  for (const Entry& entry : entries_) {
    if (focus != nullptr && entry.page->isAncestorOf(focus)) return IndexOfPage(entry.page);
  }
  return -1;
}

void WorkArea::RemoveAt(int index) {
  QWidget* page = widget(index);
  if (page == nullptr) return;
  // removeTab does not delete the page, and the entry stays in entries_ until the page is
  // destroyed. The event filter is removed at once so that title changes stop reaching a tab that
  // is gone.
  removeTab(index);
  for (Entry& entry : entries_) {
    if (entry.page == page && entry.window) entry.window->removeEventFilter(this);
  }
  // The window may be in the middle of the handler that asked to close it: delete it once
  // control is back in the event loop.
  page->hide();
  page->deleteLater();
  emit windowCountChanged(count());
}

// This runs from the destroyed signal, when the page is only a QObject, so the match is by pointer
// alone.
void WorkArea::WindowDestroyed(QObject* page) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->page == page) {
      entries_.erase(it);
      return;
    }
  }
}
