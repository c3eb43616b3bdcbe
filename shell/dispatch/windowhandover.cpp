/*
 * Hands a newly built window to the host main window for embedding. HandOverWindow marks the
 * window as not standalone and adds it to the open-window set when that set exists. It then fills
 * the single process-wide embed record, strips the window's border and sends the record's address
 * to the host, so the record describes the window in its final embedded state.
 */
#include "shell/dispatch/windowhandover.h"

#include "nvplatform/hostmsg.h"
#include "shell/dispatch/openwindows.h"
#include "shell/framework/basetemplatefrm.h"
#include "shell/hostctx/hostcontext.h"

namespace {

constexpr int kEmbeddedBorderStyle = 6;

TEmbedRecord& Record() {
  static TEmbedRecord record{};
  return record;
}

void FillRecord(QWidget* window) {
  TEmbedRecord& record = Record();
  // Resets the record to zeros first, so the padding bytes the host receives are zero as well.
  record = TEmbedRecord{};
  record.window = TOpenWindows::WindowId(window);
  record.nativeHandle = static_cast<std::uint32_t>(window->winId());
  record.reserved = 0;
  record.tagged = WindowTag(window) != 0 ? 1 : 0;
  record.width = window->width();
  record.height = window->height();
}

// The embedded look the host expects: no border, border style 6.
void SetEmbeddedBorder(QWidget* window) {
  window->setContentsMargins(0, 0, 0, 0);
  window->setWindowFlag(Qt::FramelessWindowHint, true);
  window->setProperty("nvBorderWidth", 0);
  window->setProperty("nvBorderStyle", kEmbeddedBorderStyle);
}

}  // namespace

int WindowTag(const QWidget* window) {
  QVariant tag = window->property("nvTag");
  return tag.isValid() ? tag.toInt() : 0;
}

void SetWindowTag(QWidget* window, int tag) { window->setProperty("nvTag", tag); }

void HandOverWindow(QWidget* window) {
  if (auto* form = qobject_cast<TBaseTemplateFrm*>(window)) form->SetShownStandalone(false);
  window->setProperty("nvShownStandalone", false);
  if (ModuleOpenWindows() != nullptr) ModuleOpenWindows()->Insert(window);
  // The handle is read before the record is filled: a lookup that raises leaves the previous
  // record and the window's border untouched.
  std::intptr_t mainForm = THostContext::Instance().GetHandle("SYS:BASEDLL:MAINFORM");
  FillRecord(window);
  SetEmbeddedBorder(window);
  SendHostMessage(mainForm, NVMSG_NEW_WINDOW, 0, reinterpret_cast<std::intptr_t>(&Record()));
}

const TEmbedRecord& LastEmbedRecord() { return Record(); }
