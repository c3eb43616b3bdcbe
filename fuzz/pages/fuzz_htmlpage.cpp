// The page composer on any template and any value: the template is the input up to its first
// NUL byte, the value the rest; the last byte chooses the code page. A value never adds markup.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "factoring/common/pages/htmltemplate.h"
#include "factoring/common/pages/thtmlpageservice.h"
#include "formats/texception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view format = input.substr(0, split);
  const std::string value(split == std::string_view::npos ? std::string_view() : input.substr(split + 1));
  const int codePages[] = {936, 950, 437};
  TPageServiceContext context;
  context.codePage = size == 0 ? 936 : codePages[data[size - 1] % 3];
  context.message = [](const std::string& code) { return "<" + code + ">"; };
  context.gbToBig5 = [](const std::string& text) { return text; };
  THtmlPageService service(context);

  const NVProperty record{{"_format", std::string(format)}, {"A", value}, {"B", "b"}};
  const NVPropertyVector lines{{{"A", value}}, {{"B", value}}};
  std::string page = service.ComposePage(record, lines);
  try {
    THtmlPageService::DeclareCharset(page, service.Charset());
  } catch (const TException&) {
  }
  service.ComposePage({{"A", value}, {value, value}});

  std::string escaped;
  AppendPageValue(escaped, value);
  if (value != THtmlTemplate::kBlank) {
    for (std::size_t at = escaped.find("<br>"); at != std::string::npos; at = escaped.find("<br>", at))
      escaped.erase(at, 4);
    if (escaped.find_first_of("<>\"") != std::string::npos) std::abort();
  }
  return 0;
}
