/*
 * Builds the two fixed-size code tables by walking every double-byte code of the source set in
 * order. Each code is decoded to UTF-8, converted through OpenCC and encoded as one double-byte
 * code of the target set. Each slot gets that code or a replacement, and each decodable code adds
 * a line to the mapping text.
 */
#include "codetables.h"

#include <opencc.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "textcodec.h"

namespace {

// The sizes are slot counts times two bytes. GB has 126 leads (0x81–0xFE) times 190 trails
// (0x40–0xFE without 0x7F), giving 23940 slots. Big5 has 89 leads (0xA1–0xF9) times 157 trails
// (0x40–0x7E and 0xA1–0xFE), giving 13973 slots.
constexpr size_t kGbToBig5Size = 47880;
constexpr size_t kBig5ToGbSize = 27946;
const std::string kBig5Replacement = "\xA1\x48";
const std::string kGbReplacement = "\xA3\xBF";

class TOpenCC {
 public:
  // The handle is compared with (opencc_t)-1, the failure value, so a failed open throws and no
  // object holds a bad handle.
  explicit TOpenCC(const std::string& config) : od_(opencc_open(config.c_str())) {
    if (od_ == reinterpret_cast<opencc_t>(-1)) {
      throw std::runtime_error("OpenCC cannot open " + config + ": " + opencc_error());
    }
  }
  ~TOpenCC() { opencc_close(od_); }
  TOpenCC(const TOpenCC&) = delete;
  TOpenCC& operator=(const TOpenCC&) = delete;

  std::string Convert(const std::string& utf8) const {
    char* out = opencc_convert_utf8(od_, utf8.data(), utf8.size());
    // On a failed conversion the input is returned unchanged.
    if (out == nullptr) return utf8;
    std::string result(out);
    opencc_convert_utf8_free(out);
    return result;
  }

 private:
  opencc_t od_;
};

std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[3];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", c);
    out += buf;
  }
  return out;
}

// A converted character only counts when it is one double-byte code.
std::optional<std::string> DoubleByte(const TTextCodec& codec, const std::string& utf8) {
  auto bytes = codec.Convert(utf8);
  // Results of more or fewer than two bytes are refused, so every table slot stays two bytes wide.
  if (!bytes || bytes->size() != 2) return std::nullopt;
  return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Checked after the write, so a file that failed to open is reported as well.
  if (!out) throw std::runtime_error("cannot write " + path);
}

void BuildGbToBig5(const TCodeTableOptions& options) {
  TOpenCC toTraditional(options.openccDir + "/s2tw.json");
  TTextCodec gbkToUtf8("UTF-8", "GBK");
  TTextCodec utf8ToBig5("CP950", "UTF-8");
  std::string table;
  std::string mapping;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::string gb{static_cast<char>(lead), static_cast<char>(trail)};
      auto simplified = gbkToUtf8.Convert(gb);
      std::optional<std::string> big5;
      std::string traditional;
      if (simplified) {
        traditional = toTraditional.Convert(*simplified);
        big5 = DoubleByte(utf8ToBig5, traditional);
        if (!big5) {
          traditional = *simplified;
          big5 = DoubleByte(utf8ToBig5, traditional);
        }
      }
      // Every code gets a slot, undecodable ones too, so a slot's position follows from its code
      // alone.
      table += big5 ? *big5 : kBig5Replacement;
      if (simplified) {
        mapping +=
            Hex(gb) + "\t" + *simplified + "\t" + (big5 ? traditional : "-") + "\t" + (big5 ? Hex(*big5) : "-") + "\n";
      }
    }
  }
  if (table.size() != kGbToBig5Size) throw std::runtime_error("GBToBig5 table has a wrong size");
  WriteFile(options.outDir + "/GBToBig5.dat", table);
  WriteFile(options.mappingDir + "/gb2big5.txt", mapping);
}

void BuildBig5ToGb(const TCodeTableOptions& options) {
  TOpenCC toSimplified(options.openccDir + "/tw2s.json");
  TTextCodec big5ToUtf8("UTF-8", "CP950");
  TTextCodec utf8ToGb2312("GB2312", "UTF-8");
  TTextCodec utf8ToGbk("GBK", "UTF-8");
  std::string table;
  std::string mapping;
  for (int lead = 0xA1; lead <= 0xF9; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail > 0x7E && trail < 0xA1) continue;
      const std::string big5{static_cast<char>(lead), static_cast<char>(trail)};
      auto traditional = big5ToUtf8.Convert(big5);
      std::optional<std::string> gb;
      std::string target;
      if (traditional) {
        const std::string simplified = toSimplified.Convert(*traditional);
        const std::pair<const TTextCodec*, const std::string*> tries[] = {
            {&utf8ToGb2312, &simplified}, {&utf8ToGbk, &*traditional}, {&utf8ToGbk, &simplified}};
        // The first try that encodes wins, and target records which text it came from.
        for (const auto& [codec, text] : tries) {
          gb = DoubleByte(*codec, *text);
          if (gb) {
            target = *text;
            break;
          }
        }
      }
      table += gb ? *gb : kGbReplacement;
      if (traditional) {
        mapping += Hex(big5) + "\t" + *traditional + "\t" + (gb ? target : "-") + "\t" + (gb ? Hex(*gb) : "-") + "\n";
      }
    }
  }
  if (table.size() != kBig5ToGbSize) throw std::runtime_error("Big5ToGB table has a wrong size");
  WriteFile(options.outDir + "/Big5ToGB.dat", table);
  WriteFile(options.mappingDir + "/big5gb.txt", mapping);
}

}  // namespace

// GB to Big5 is built first; if it throws, the Big5 files are not written.
void BuildCodeTables(const TCodeTableOptions& options) {
  BuildGbToBig5(options);
  BuildBig5ToGb(options);
}
