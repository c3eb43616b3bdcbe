#pragma once
// Handing a new window to the host: the window is marked embedded, joins the open-window set, and
// the host main window (SYS:BASEDLL:MAINFORM) receives message 1230 with the embed record.
#include <QWidget>
#include <cstdint>

// The 20-byte embed record, little-endian as the host reads it.
#pragma pack(push, 1)
struct TEmbedRecord {
  std::uint32_t window;        // the window id, later passed to Show and CloseQuery
  std::uint32_t nativeHandle;  // winId() truncated to 32 bits
  std::uint8_t reserved;       // always 0
  std::uint8_t tagged;         // 1 when the window's tag is non-zero
  std::uint8_t padding[2];
  std::int32_t width;
  std::int32_t height;
};
#pragma pack(pop)
static_assert(sizeof(TEmbedRecord) == 20, "the host reads a 20-byte record");

// The window's tag, as the property "nvTag" (0 when unset).
int WindowTag(const QWidget* window);
void SetWindowTag(QWidget* window, int tag);

// Hands `window` to the host (steps above). The embed record is one process-wide block,
// overwritten by each hand-over. Raises TException when the host main window cannot be read.
void HandOverWindow(QWidget* window);
// The record sent by the last hand-over.
const TEmbedRecord& LastEmbedRecord();
