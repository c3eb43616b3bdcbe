#pragma once
// NVText: the one conversion between the client's byte texts and Qt's strings on screen.
//
// Two kinds of text meet in a window:
// - interface texts (captions, hints, column titles, catalogue messages) are in the current
//   character set: GBK under 936, Big5 under 950; under 437 (English) they are plain ASCII, read
//   as GBK like everything else, so that a bank text among them still reads;
// - bank data (the records of lists, the values of data-bound controls) are GBK whatever the
//   language. Under 950 they are shown through the GB->Big5 conversion that the window framework
//   installs (SetGbBig5), and what the user types goes back through Big5->GB, so that the bank
//   always gets GBK.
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

  // Bank data (GBK) to a Qt string, and back, for the current character set.
  static QString DataToQt(std::string_view gbk);
  static std::string DataFromQt(const QString& text);

  // The conversions between GB and Big5 byte texts that bank data take under 950 (the resource
  // catalogue's tables). Without them bank data are read and written as GBK under 950 too.
  using Conversion = std::string (*)(std::string_view);
  static void SetGbBig5(Conversion gbToBig5, Conversion big5ToGb);
};

// The bank value a control was given and the text it showed for it. Read back while the screen
// text is unchanged, the control gives the value itself, so that a value shown through a
// conversion (GB->Big5 under 950) travels back byte for byte; an edited text is converted.
class NVCOMPONENTS_EXPORT NVShownData {
 public:
  // Remembers `gbk` and returns the text to show for it.
  QString Show(std::string_view gbk);
  // The value for what the screen shows now.
  std::string Read(const QString& screen) const;

 private:
  std::string value_;
  QString shown_;
};
