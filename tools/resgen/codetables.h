#pragma once
// Builds GBToBig5.dat and Big5ToGB.dat (layout in shell/gbbig5.h) and a readable mapping of each
// (one line per pair: code in hex, source character, target character, target code in hex or
// "-" when the character has no form in the target and became the replacement).
//
// GB → Big5: the GBK character, made traditional by OpenCC (s2tw: Taiwan forms, which Big5
// holds), encoded in code page 950; if that fails, the character itself in 950; else the Big5
// full-width question mark A1 48.
// Big5 → GB: the code page 950 character, made simplified by OpenCC (tw2s), taken when GB2312
// holds it; else the traditional character itself in GBK; else the simplified one in GBK; else
// the GBK full-width question mark A3 BF.
#include <string>

struct TCodeTableOptions {
  std::string outDir;      // SysData directory for the two .dat files
  std::string mappingDir;  // where gb2big5.txt and big5gb.txt go
  std::string openccDir;   // directory of OpenCC's s2tw.json and tw2s.json
};

// Writes the four files; throws std::runtime_error on any failure.
void BuildCodeTables(const TCodeTableOptions& options);
