// The xlsx reader and the import. Input that begins with "PK" is taken as the workbook itself;
// any other input is split at lines "====" into the worksheet, shared strings, styles and
// workbook parts, zipped with fixed relationships, so that the XML readers get most of the
// mutations. The good rows then go round through the exporter.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "roundtrip.h"

namespace {

constexpr const char* kPackageRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
    "Id=\"r1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";
constexpr const char* kWorkbookRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://x/styles\" Target=\"styles.xml\"/></Relationships>";
constexpr const char* kWorkbook =
    "<workbook><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

std::string Zip(const std::vector<std::pair<const char*, std::string>>& parts) {
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, nullptr);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, nullptr);
  zip_source_keep(buffer);
  for (const auto& [name, content] : parts)
    zip_file_add(archive, name, zip_source_buffer(archive, content.data(), content.size(), 0), 0);
  zip_close(archive);
  std::string bytes;
  zip_stat_t stat;
  if (zip_source_open(buffer) == 0 && zip_source_stat(buffer, &stat) == 0) {
    bytes.resize(stat.size);
    zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
  }
  zip_source_free(buffer);
  return bytes;
}

std::string Workbook(std::string_view text) {
  std::vector<std::string> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find("\n====\n", start);
    pieces.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos || pieces.size() == 4) break;
    start = end + 6;
  }
  pieces.resize(4);
  return Zip({{"_rels/.rels", kPackageRels},
              {"xl/_rels/workbook.xml.rels", kWorkbookRels},
              {"xl/worksheets/sheet1.xml", pieces[0]},
              {"xl/sharedStrings.xml", pieces[1]},
              {"xl/styles.xml", pieces[2]},
              {"xl/workbook.xml", pieces[3].empty() ? kWorkbook : pieces[3]}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string bytes = input.starts_with("PK") ? std::string(input) : Workbook(input);
  std::string result;
  if (fuzzfiles::Import(nvfiles::FileKind::Xlsx, bytes, result))
    fuzzfiles::CheckRoundTrip(nvfiles::FileKind::Xlsx, result);
  return 0;
}
