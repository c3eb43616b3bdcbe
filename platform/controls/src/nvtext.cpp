/*
 * Converts between Qt strings and byte text in a process-wide charset through iconv, with one
 * cached descriptor per thread and direction. ToQt turns each byte that fails to decode into the
 * private-use character kRawByteBase+byte, and FromQt writes such characters back as that byte, so
 * undecodable bytes survive a round trip. DataToQt and DataFromQt add the GB/Big5 table functions
 * installed with SetGbBig5, used only while Big5 is the current charset. NVShownData keeps the
 * bytes last shown so that unedited screen text reads back as those exact bytes.
 */
#include "nvcomponents/nvtext.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <memory>

namespace {

constexpr char16_t kRawByteBase = 0xF700;

// Kept atomic because SetCharset and SetGbBig5 may run on another thread than the conversions.
// Each conversion loads the current value afresh, so a change applies from the next call.
std::atomic<int> g_charset{NVText::kGbk};
std::atomic<NVText::Conversion> g_gbToBig5{nullptr};
std::atomic<NVText::Conversion> g_big5ToGb{nullptr};

// Big5 under 950; GBK otherwise: the English interface's ASCII texts read alike, and the
// bank's GBK texts among them read as Chinese instead of Latin letters.
const char* IconvName(int charset) { return charset == NVText::kBig5 ? "BIG5" : "GBK"; }

// A charset of 0 means the process-wide setting current at the time of the call.
int Resolve(int charset) { return charset == 0 ? NVText::Charset() : charset; }

// iconv descriptors are costly to open and not shareable between threads: one per thread,
// character set and direction, kept for the thread's life.
struct Converter {
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  ~Converter() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

// A failed iconv_open leaves -1 in the slot, and that failure is cached; callers test for -1. The
// reset call clears any shift state left by an earlier conversion that stopped partway.
iconv_t Descriptor(int charset, bool toQt) {
  thread_local std::map<std::pair<int, bool>, std::unique_ptr<Converter>> cache;
  auto& slot = cache[{charset, toQt}];
  if (!slot) {
    slot = std::make_unique<Converter>();
    slot->cd = toQt ? iconv_open("UTF-16LE", IconvName(charset)) : iconv_open(IconvName(charset), "UTF-16LE");
  }
  iconv(slot->cd, nullptr, nullptr, nullptr, nullptr);
  return slot->cd;
}

bool IsAscii(std::string_view bytes) {
  for (unsigned char c : bytes)
    if (c >= 0x80) return false;
  return true;
}

bool IsAscii(const QString& text) {
  for (QChar c : text)
    if (c.unicode() >= 0x80) return false;
  return true;
}

// Covers 0xF700 to 0xF7FF, one code point for each of the 256 byte values.
bool IsRawByte(char16_t c) { return c >= kRawByteBase && c <= kRawByteBase + 0xFF; }

// Converts one run of ordinary characters (no raw-byte escapes) to bytes.
void EncodeRun(const char16_t* run, size_t count, int charset, std::string& out) {
  // Without a descriptor, each UTF-16 unit of the run becomes one '?'.
  if (count == 0) return;
  iconv_t cd = Descriptor(charset, false);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    out.append(count, '?');
    return;
  }
  char* in = reinterpret_cast<char*>(const_cast<char16_t*>(run));
  size_t inLeft = count * 2;
  char buf[512];
  while (inLeft > 0) {
    char* o = buf;
    size_t oLeft = sizeof buf;
    size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buf, sizeof buf - oLeft);
    // E2BIG only means the 512-byte buffer filled up; the output is appended and conversion
    // continues.
    if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
    char16_t c = *reinterpret_cast<char16_t*>(in);
    // An unconvertible character is written as '?' and skipped, two units when it is a high
    // surrogate with its partner still present, otherwise one. The state is then reset before
    // going on.
    size_t skip = (c >= 0xD800 && c <= 0xDBFF && inLeft >= 4) ? 4 : 2;
    out.push_back('?');
    in += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
}

}  // namespace

int NVText::Charset() { return g_charset.load(); }

bool NVText::IsSupported(int charset) { return charset == kGbk || charset == kBig5 || charset == kLatin; }

bool NVText::SetCharset(int charset) {
  if (!IsSupported(charset)) return false;
  g_charset.store(charset);
  return true;
}

QString NVText::ToQt(std::string_view bytes, int charset) {
  // Bytes below 0x80 read the same in all these charsets, so ASCII bypasses iconv.
  if (IsAscii(bytes)) return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  iconv_t cd = Descriptor(Resolve(charset), true);
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char16_t buf[256];
  while (inLeft > 0) {
    // With no descriptor, every byte becomes an escape character, which FromQt restores exactly.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
      out.append(QChar(kRawByteBase + static_cast<unsigned char>(*in)));
      ++in;
      --inLeft;
      continue;
    }
    char* o = reinterpret_cast<char*>(buf);
    size_t oLeft = sizeof buf;
    size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(reinterpret_cast<const QChar*>(buf), static_cast<qsizetype>((sizeof buf - oLeft) / 2));
    if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // On an invalid or incomplete sequence, just the first byte is escaped and decoding resumes at
    // the next byte. A GBK lead byte at the end of the input therefore becomes one U+F7xx
    // character.
    out.append(QChar(kRawByteBase + static_cast<unsigned char>(*in)));
    ++in;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

std::string NVText::FromQt(const QString& text, int charset) {
  // For ASCII text, toStdString's UTF-8 equals the byte form in every supported charset.
  if (IsAscii(text)) return text.toStdString();
  int cs = Resolve(charset);
  std::string out;
  out.reserve(static_cast<size_t>(text.size()) * 2);
  const char16_t* data = reinterpret_cast<const char16_t*>(text.utf16());
  size_t n = static_cast<size_t>(text.size());
  size_t start = 0;
  // Splits the text at escape characters: ordinary runs go through iconv, and each escape adds its
  // byte directly. "中", U+F781, "b" becomes the GBK bytes of 中, then 0x81, then 'b'.
  for (size_t i = 0; i < n; ++i) {
    if (!IsRawByte(data[i])) continue;
    EncodeRun(data + start, i - start, cs, out);
    out.push_back(static_cast<char>(data[i] - kRawByteBase));
    start = i + 1;
  }
  EncodeRun(data + start, n - start, cs, out);
  return out;
}

std::string NVText::FromUtf8(std::string_view utf8, int charset) {
  return FromQt(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), charset);
}

void NVText::SetGbBig5(Conversion gbToBig5, Conversion big5ToGb) {
  g_gbToBig5.store(gbToBig5);
  g_big5ToGb.store(big5ToGb);
}

// Data is held as GBK. Under Big5 with a table installed, non-ASCII data is first turned into Big5
// bytes and decoded as Big5; in every other case it is decoded as GBK.
QString NVText::DataToQt(std::string_view gbk) {
  Conversion toBig5 = g_gbToBig5.load();
  if (Charset() != kBig5 || toBig5 == nullptr || IsAscii(gbk)) return ToQt(gbk, kGbk);
  return ToQt(toBig5(gbk), kBig5);
}

// Under 950 typed text goes through Big5 and the catalogue's table to GB, so that the bank gets
// the simplified characters its own texts hold; a character Big5 lacks is taken as GBK as it is.
std::string NVText::DataFromQt(const QString& text) {
  Conversion toGb = g_big5ToGb.load();
  if (Charset() != kBig5 || toGb == nullptr || IsAscii(text)) return FromQt(text, kGbk);
  std::string out;
  std::string big5Run;
  for (qsizetype i = 0; i < text.size();) {
    // A surrogate pair is handled as one character so that its halves are never encoded apart.
    const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString character = text.mid(i, length);
    i += length;
    std::string big5 = FromQt(character, kBig5);
    // A character Big5 can encode joins the pending run. A literal '?' also counts as encodable,
    // because "?" is then its true Big5 form and not a failure marker.
    if (big5 != "?" || character == QLatin1String("?")) {
      big5Run += big5;
      continue;
    }
    // The pending Big5 run is flushed through the table before the unencodable character, so the
    // output keeps the characters in their original order.
    out += toGb(big5Run);
    big5Run.clear();
    out += FromQt(character, kGbk);
  }
  return out + toGb(big5Run);
}

QString NVShownData::Show(std::string_view gbk) {
  // Stores both the raw bytes and the exact text shown, for Read to compare against.
  value_.assign(gbk);
  shown_ = NVText::DataToQt(gbk);
  return shown_;
}

std::string NVShownData::Read(const QString& screen) const {
  // Unedited screen text returns the stored bytes untouched, which avoids a lossy pass through
  // GB/Big5 conversion. Any edit converts the whole screen text anew.
  return screen == shown_ ? value_ : NVText::DataFromQt(screen);
}
