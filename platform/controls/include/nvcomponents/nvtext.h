#pragma once
// NVText: the one conversion between the client's byte texts (GBK, Big5 or Latin, after the
// current character set) and Qt's strings on screen.
//
// Conversion never loses a byte: a byte that does not decode in the character set is shown as
// the private-use character U+F700 + byte and turns back into that byte. A character typed on
// screen that the character set cannot hold becomes '?'.
#include <QString>
#include <string>
#include <string_view>

#include "nvcomponents/nvcomponentsexport.h"

class NVCOMPONENTS_EXPORT NVText {
 public:
  static constexpr int kGbk = 936;
  static constexpr int kBig5 = 950;
  static constexpr int kLatin = 437;

  // The character set of the texts the controls exchange; 936 until the framework sets it.
  static int Charset();
  // Sets it; an unsupported value (other than 936, 950, 437) is refused with false.
  static bool SetCharset(int charset);
  static bool IsSupported(int charset);

  // Bytes in `charset` (the current one when 0) to a Qt string.
  static QString ToQt(std::string_view bytes, int charset = 0);
  // A Qt string to bytes in `charset` (the current one when 0).
  static std::string FromQt(const QString& text, int charset = 0);
  // A UTF-8 literal of the sources (design-time texts) to bytes in `charset`.
  static std::string FromUtf8(std::string_view utf8, int charset = 0);
};
