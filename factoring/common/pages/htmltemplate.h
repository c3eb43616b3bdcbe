#pragma once
// THtmlTemplate: a page template read once and filled from records.
//
// Placeholders in the template text:
//   $FIELD$            the record's value of FIELD ("" when the record lacks it), as data
//   {CODE}             the catalogue text of message CODE (resolved when the template is read)
//   <%VP%>...<%VP:END%>  a repeated block, filled once per sub-record and joined in list order;
//                      without sub-records it yields nothing; a <%VP%> without its end is text
// The head, title and style elements ("<head", "<title", "<style" up to "</head>", "</title>",
// "</style>", tag names in any case) are copied as they stand, so style rules may use braces.
// A "$" or "{" that does not open a placeholder (no name of letters, digits and "_" directly
// followed by the closing "$" or "}") is copied as text, and so is everything else. The text is
// read as a double-byte character set (GBK or Big5): a trail byte is never taken for "{" or "}".
//
// Values are data: "&", "<", ">" and '"' are escaped and each line feed becomes "<br>". The one
// exception is the preparation's blank-cell marker: a value that is exactly "&nbsp;" is placed
// as markup. The tick marker "X" needs no exception: escaping leaves it as it is. So a bank value
// can never add markup to a page; at most a value that is exactly "&nbsp;" shows as a blank cell.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "factoring/common/pages/pagecharset.h"
#include "formats/nvproperty.h"

class THtmlTemplate {
 public:
  // `message` gives the catalogue text of a code, already in the page's character set;
  // literal text is brought into the page's set by `fromTemplate`.
  THtmlTemplate(std::string_view text, const std::function<std::string(const std::string&)>& message,
                const std::function<std::string(std::string_view)>& fromTemplate);

  // Appends the filled template to `out`; values go through `charset.FromModuleText`.
  void Fill(const NVProperty& record, const NVPropertyVector& subRecords, const TPageCharset& charset,
            std::string& out) const;

  // The blank-cell marker and the tick of the notice preparation.
  static constexpr std::string_view kBlank = "&nbsp;";
  static constexpr std::string_view kTick = "X";

 private:
  struct Segment {
    enum Kind { Text, Field, Block } kind;
    std::string text;            // Text: the literal; Field: the field name
    std::vector<Segment> block;  // Block: the repeated content
  };

  static void Parse(std::string_view text, const std::function<std::string(const std::string&)>& message,
                    const std::function<std::string(std::string_view)>& fromTemplate, std::vector<Segment>& out);
  static void FillSegments(const std::vector<Segment>& segments, const NVProperty& record,
                           const NVPropertyVector& subRecords, const TPageCharset& charset, std::string& out);

  std::vector<Segment> segments_;
};

// The position of the first tag or marker at or after `from` that starts with `lowerNeedle`
// (lower case, beginning with "<"), compared without regard to case; npos when there is none.
std::size_t FindTagNoCase(std::string_view text, std::string_view lowerNeedle, std::size_t from = 0);

// Appends `value` as page text: escaped, line feeds as "<br>", the blank marker kept (see above).
void AppendPageValue(std::string& out, std::string_view value);
