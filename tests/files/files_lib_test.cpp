// The file tool library: its value readers, and imports and exports through its C surface on
// the fixtures of tests/files/fixtures and the .xls workbooks make_xls_fixtures.py writes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cellvalue.h"
#include "formats/tiniplus.h"
#include "gbk.h"
#include "nvplatform/nvfiles.h"
#include "xlsreader.h"
#include "xlsxparts.h"

namespace {

namespace fs = std::filesystem;
using nvfiles::AmountRead;

// The source directory and the folder of generated .xls workbooks both come from build
// definitions.
const fs::path kFixtures = fs::path(KX_SOURCE_DIR) / "tests/files/fixtures";
const fs::path kXlsFixtures = XLS_FIXTURES_DIR;

// The invoice import's column layout, with the value kinds the module's binding adds.
const std::string kInvoiceColumns =
    Gbk("IVCNBR|发票号码|N,YURREF|业务参考号|Y,IVCCCY|币种|N,C_IVCAMT|金额|N|A,C_PAYFAG|帐期计算依据|N,"
        "IVCDAT|发票日|N|D,BASDAT|提单日|Y|D,OTHDAT|其他日期|Y|D,DUEDAT|到期日|N|D");

// Reads a whole file as bytes. A missing file gives an empty string, which the import then judges
// as content.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string ReadFixture(const std::string& name) { return ReadFile(kFixtures / name); }

// Wraps one key and value in the record-set text that the C surface takes as its parameters.
std::string ParamLine(const char* key, const std::string& value) {
  NVProperty params;
  params[key] = value;
  return TIniPlus().ToString(params);
}

struct Imported {
  NVPropertyVector rows;
  NVPropertyVector errors;
};

// Loads the library's result text before NVFilesFree releases it, then takes its ROWS and ERRORS
// sections.
Imported Parse(char* result) {
  TIniPlus ini;
  ini.LoadStream(result);
  NVFilesFree(result);
  return {ini.Sections()["ROWS"], ini.Sections()["ERRORS"]};
}

// A column spec is FIELD|heading|flag|kind. N marks a heading the file must have and Y one it may
// lack. Kind A reads the cell as an amount and kind D as a date.
Imported Import(std::string_view data, const char* kind, const std::string& columns = kInvoiceColumns) {
  char err[256] = {};
  char* result = nullptr;
  const int rc = NVFilesImportData(data.data(), static_cast<int>(data.size()), kind,
                                   ParamLine("_Columns", columns).c_str(), &result, err, sizeof err);
  // On failure the empty Imported makes the caller's size checks fail instead of reading a result
  // that was never set.
  EXPECT_EQ(rc, NVFILES_OK) << err;
  return rc == NVFILES_OK ? Parse(result) : Imported{};
}

std::string Field(const NVProperty& record, const char* field) { return FieldOf(record, field); }

// "ROW COLUMN CODE VALUE" of each error, for comparing whole lists at once.
std::vector<std::string> Errors(const Imported& imported) {
  // An empty COLUMN or VALUE leaves two spaces side by side, as in "0  MISSING ".
  std::vector<std::string> list;
  for (const auto& e : imported.errors)
    list.push_back(Field(e, "ROW") + " " + Field(e, "COLUMN") + " " + Field(e, "CODE") + " " + Field(e, "VALUE"));
  return list;
}

// Each test gets a folder named by process id, which is removed with all it holds afterwards.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("files_lib_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST(AmountText, ReadsDecimalsAndRefusesOtherLocales) {
  // Only a point marks decimals, and commas must group digits in threes. The plain form drops the
  // grouping, leading zeros and a negative zero's sign, and keeps at most four decimals: 1.500000
  // becomes 1.5000, while 1.23456 is too precise. Sixteen integer digits are too many, but fifteen
  // with four decimals are accepted.
  struct Case {
    const char* text;
    AmountRead read;
    const char* plain;
  } cases[] = {
      {"1234.50", AmountRead::Ok, "1234.50"},
      {"1,234.50", AmountRead::Ok, "1234.50"},
      {"-1,234,567", AmountRead::Ok, "-1234567"},
      {"+7", AmountRead::Ok, "7"},
      {".5", AmountRead::Ok, "0.5"},
      {"007.10", AmountRead::Ok, "7.10"},
      {"-0.00", AmountRead::Ok, "0.00"},
      {"1.500000", AmountRead::Ok, "1.5000"},
      {"19.234,56", AmountRead::NotAmount, ""},
      {"1.234.567", AmountRead::NotAmount, ""},
      {"1,5", AmountRead::NotAmount, ""},
      {"0,123", AmountRead::NotAmount, ""},
      {"12,34,567", AmountRead::NotAmount, ""},
      {"1 234", AmountRead::NotAmount, ""},
      {"1e3", AmountRead::NotAmount, ""},
      {"12.", AmountRead::NotAmount, ""},
      {"-", AmountRead::NotAmount, ""},
      {"", AmountRead::NotAmount, ""},
      {"\xA3\xA4"
       "5",
       AmountRead::NotAmount, ""},
      {"1.23456", AmountRead::TooPrecise, ""},
      {"1234567890123456", AmountRead::TooPrecise, ""},
      {"123456789012345.1234", AmountRead::Ok, "123456789012345.1234"},
  };
  for (const auto& c : cases) {
    std::string plain;
    EXPECT_EQ(nvfiles::ReadAmount(c.text, plain), c.read) << c.text;
    if (c.read == AmountRead::Ok) {
      EXPECT_EQ(plain, c.plain) << c.text;
    }
  }
}

TEST(SpreadsheetNumberText, KeepsFifteenDigitsWithoutFloatingPoint) {
  // Stored numbers are rounded to fifteen significant digits in decimal. For example,
  // 0.30000000000000004 gives 0.3, and 123456789012345678 gives 123456789012346000 because its
  // fifteenth digit rounds up. Exponents are written out in full.
  const std::pair<const char*, const char*> cases[] = {
      {"1234.5", "1234.5"},
      {"100.09999999999999", "100.1"},
      {"0.30000000000000004", "0.3"},
      {"1.5E3", "1500"},
      {"1.5E-3", "0.0015"},
      {"-2E+20", "-200000000000000000000"},
      {"99999999999999999", "100000000000000000"},
      {"123456789012345678", "123456789012346000"},
      {"0", "0"},
      {"-0.0", "0"},
      {"45296", "45296"},
  };
  for (const auto& [stored, plain] : cases) {
    std::string text;
    ASSERT_TRUE(nvfiles::SpreadsheetNumber(stored, text)) << stored;
    EXPECT_EQ(text, plain) << stored;
  }
  // A text with an exponent but no digits, an exponent too large to expand, a doubled sign or a
  // comma is not a spreadsheet number.
  for (const char* bad : {"", "abc", "1.2.3", "1E", "1E999999", "--1", "1,5"}) {
    std::string text;
    EXPECT_FALSE(nvfiles::SpreadsheetNumber(bad, text)) << bad;
  }
}

TEST(DateText, TakesRealCalendarDatesOnly) {
  // Parts may be separated by -, / or ., and months and days may have one digit, but the separator
  // must stay the same throughout and the year must have four digits.
  const std::pair<const char*, const char*> good[] = {{"20240105", "20240105"}, {"2024-01-05", "20240105"},
                                                      {"2024/1/5", "20240105"}, {"2024.12.31", "20241231"},
                                                      {"20240229", "20240229"}, {"2000-02-29", "20000229"}};
  for (const auto& [text, date] : good) {
    std::string yyyymmdd;
    ASSERT_TRUE(nvfiles::ReadDate(text, yyyymmdd)) << text;
    EXPECT_EQ(yyyymmdd, date) << text;
  }
  // Leap days follow the full rule: 2024 and 2000 have one, while 2023 and 1900 do not. Year zero,
  // month 13, three-digit parts and a two-digit year are refused.
  for (const char* bad : {"20230229", "19000229", "2024-02-30", "2024-13-01", "2024-1-5x", "2024-01/05", "240105",
                          "2024-001-05", "", "abcdefgh", "00000101"}) {
    std::string yyyymmdd;
    EXPECT_FALSE(nvfiles::ReadDate(bad, yyyymmdd)) << bad;
  }
}

TEST(DateText, SerialDaysInBothDateSystems) {
  // In the 1900 system, serial 1 is the first day. Serial 60 is a leap day that year never had, so
  // it gives no date, and 61 is the day after 59's. Fractions are dropped, 0 and negatives give no
  // day, and 2958465 is the last serial. In the 1904 system serial 0 is the first day, so 43834
  // there names the same day as 45296 in the 1900 system: the two systems are 1462 days apart.
  struct Case {
    const char* serial;
    bool date1904;
    const char* date;  // null: no real day
  } cases[] = {
      {"45296", false, "20240105"}, {"45296.99", false, "20240105"}, {"1", false, "19000101"},
      {"59", false, "19000228"},    {"60", false, nullptr},          {"61", false, "19000301"},
      {"0", false, nullptr},        {"2958465", false, "99991231"},  {"2958466", false, nullptr},
      {"0", true, "19040101"},      {"43834", true, "20240105"},     {"-1", false, nullptr},
  };
  for (const auto& c : cases) {
    std::string date;
    EXPECT_EQ(nvfiles::SerialDate(c.serial, c.date1904, date), c.date != nullptr) << c.serial;
    if (c.date != nullptr) {
      EXPECT_EQ(date, c.date) << c.serial;
    }
  }
}

TEST(Import, GbkAndUtf8WithBomGiveTheSameRecords) {
  // The same invoices in GBK and in UTF-8 with a byte-order mark must give equal records, both in
  // GBK.
  const Imported gbk = Import(ReadFixture("invoices_gbk.csv"), "csv");
  const Imported utf8 = Import(ReadFixture("invoices_utf8bom.csv"), "csv");
  EXPECT_TRUE(gbk.errors.empty());
  EXPECT_EQ(gbk.rows, utf8.rows);
  ASSERT_EQ(gbk.rows.size(), 3u);
  const NVProperty& first = gbk.rows[0];
  EXPECT_EQ(Field(first, "IVCNBR"), "INV001");
  EXPECT_EQ(Field(first, "C_IVCAMT"), "1234.50");
  EXPECT_EQ(Field(first, "C_PAYFAG"), Gbk("1-发票日"));
  EXPECT_EQ(Field(first, "DUEDAT"), "20240405");
  // _ROW numbers the file's lines from 1, starting with the heading line, so the first invoice is
  // row 2.
  EXPECT_EQ(Field(first, "_ROW"), "2");
  EXPECT_FALSE(first.contains("YURREF")) << "an optional column the file lacks gives no field";
  EXPECT_EQ(Field(gbk.rows[1], "IVCDAT"), "20240106");
  EXPECT_EQ(Field(gbk.rows[1], "BASDAT"), "20240108");
  EXPECT_EQ(Field(gbk.rows[1], "C_IVCAMT"), "200.2");
  // A comma inside quotes stays in the value.
  EXPECT_EQ(Field(gbk.rows[2], "IVCNBR"), "INV,003");
  EXPECT_EQ(Field(gbk.rows[2], "OTHDAT"), "20240110");
}

TEST(Import, HeadingsInAnotherOrderInTabSeparatedUtf8) {
  // Columns are matched by heading, not by position.
  const Imported text = Import(ReadFixture("invoices_reordered.txt"), "txt");
  EXPECT_TRUE(text.errors.empty());
  ASSERT_EQ(text.rows.size(), 2u);
  EXPECT_EQ(Field(text.rows[0], "IVCNBR"), "INV001");
  EXPECT_EQ(Field(text.rows[0], "C_IVCAMT"), "1234.50");
  EXPECT_EQ(Field(text.rows[0], "IVCCCY"), "USD");
  // Row 3 is blank and skipped, but it is still counted.
  EXPECT_EQ(Field(text.rows[1], "_ROW"), "4") << "the blank line keeps its row number";
  EXPECT_FALSE(text.rows[0].contains("BASDAT"));
  EXPECT_EQ(text.rows[0].size(), 7u) << "six columns found and the row number; the remark is not asked for";
}

TEST(Import, EveryBadRowIsReportedWithRowAndColumn) {
  // Rows 2, 4 and 5 are reported and left out of rows. Each code names the check that failed, and
  // each column is the file's column letter.
  const Imported bad = Import(ReadFixture("bad_rows.csv"), "csv");
  EXPECT_EQ(Errors(bad),
            (std::vector<std::string>{"2 C AMOUNT 19.234,56", "4 C PRECISION 100.12345", "5 F DATE 2024-02-30"}));
  // Each error also names the heading as found in the file and the field it was bound to.
  EXPECT_EQ(Field(bad.errors[0], "HEADING"), Gbk("金额"));
  EXPECT_EQ(Field(bad.errors[0], "FIELD"), "C_IVCAMT");
  ASSERT_EQ(bad.rows.size(), 2u);
  EXPECT_EQ(Field(bad.rows[0], "IVCNBR"), "OK001");
  EXPECT_EQ(Field(bad.rows[1], "C_IVCAMT"), "2000");
  EXPECT_EQ(Field(bad.rows[1], "_ROW"), "6");
}

TEST(Import, MissingRequiredHeadingsAreNamedAndNoRowIsRead) {
  // When a required heading is missing, no row is read. Each missing heading gets its own error on
  // the heading line, row 1.
  const Imported missing = Import(ReadFixture("missing_heading.csv"), "csv");
  ASSERT_EQ(missing.errors.size(), 2u);
  EXPECT_EQ(Field(missing.errors[0], "CODE"), "MISSING");
  EXPECT_EQ(Field(missing.errors[0], "HEADING"), Gbk("金额"));
  EXPECT_EQ(Field(missing.errors[1], "HEADING"), Gbk("到期日"));
  EXPECT_EQ(Field(missing.errors[1], "ROW"), "1");
  EXPECT_TRUE(missing.rows.empty());
}

TEST(Import, FileProblemsInText) {
  // Both columns are required, so an empty file lacks both of them and reports them at row 0,
  // before any line.
  const std::string columns = Gbk("IVCNBR|发票号码|N,C_IVCAMT|金额|N|A");
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> errors;
    std::size_t rows;
  } cases[] = {
      {"empty file", "", {"0  MISSING ", "0  MISSING "}, 0},
      {"heading twice", Gbk("发票号码,金额,金额\r\nA,1,2\r\n"), {"1 C DUPLICATE "}, 0},
      {"quote never ends", Gbk("发票号码,金额\r\nA,1\r\n\"B,2\r\nC,3\r\n"), {"3 A QUOTE B,2\r\nC,3\r\n"}, 1},
      {"NUL in a value", Gbk("发票号码,金额\r\nA") + std::string(1, '\0') + "B,1\r\n", {"2 A CHARACTER AB"}, 0},
      {"record separator in a value", Gbk("发票号码,金额\r\nA ;B,1\r\n"), {"2 A CHARACTER A ,B"}, 0},
      {"UTF-8 outside GBK",
       "\xE5\x8F\x91\xE7\xA5\xA8\xE5\x8F\xB7\xE7\xA0\x81,\xE9\x87\x91\xE9\xA2\x9D\r\nA\xF0\x9F\x98\x80,1\r\n",
       {"2 A ENCODING A?"},
       0},
      {"blank rows and extra columns only", Gbk("\r\n发票号码,金额,备注\r\n,,x\r\n , \r\nA,1\r\n"), {}, 1},
  };
  // A duplicated heading stops the import. An unclosed quote swallows the rest of the file as one
  // value but keeps the rows before it. A NUL is dropped from the reported value. A " ;" inside a
  // value is refused and reported with its semicolon turned into a comma. A character GBK lacks is
  // reported as ?. Blank lines, blank rows and unlisted columns pass without error.
  for (const auto& c : cases) {
    const Imported imported = Import(c.bytes, "csv", columns);
    EXPECT_EQ(Errors(imported), c.errors) << c.name;
    EXPECT_EQ(imported.rows.size(), c.rows) << c.name;
  }
}

TEST(Import, Utf16WithBomTabSeparated) {
  const std::u16string text = u"\uFEFF发票号码\t金额\r\nA-1\t12.5\r\n";
  std::string bytes;
  // Each UTF-16 code unit is written low byte first, so the file is little-endian and its
  // byte-order mark becomes FF FE.
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  const Imported imported = Import(bytes, "txt", Gbk("IVCNBR|发票号码|N,C_IVCAMT|金额|N|A"));
  ASSERT_EQ(imported.rows.size(), 1u);
  EXPECT_EQ(Field(imported.rows[0], "C_IVCAMT"), "12.5");
}

TEST(Import, XlsxFromAnotherWriter) {
  // ZipParts packs the files under the folder into a zip, so the workbook is built from readable
  // XML parts when the test runs.
  const Imported xlsx = Import(ZipParts(kFixtures / "handmade_xlsx"), "xlsx");
  // The #N/A error cell is refused as a CELL error. 0.5 in a date column is a time with no day: it
  // truncates to serial 0, which gives no date.
  EXPECT_EQ(Errors(xlsx), (std::vector<std::string>{"6 B CELL #N/A", "6 C DATE 0.5"}));
  ASSERT_EQ(xlsx.rows.size(), 2u);
  const NVProperty& first = xlsx.rows[0];
  EXPECT_EQ(Field(first, "IVCNBR"), "X-1");
  EXPECT_EQ(Field(first, "C_IVCAMT"), "100.1") << "the stored 100.09999999999999";
  EXPECT_EQ(Field(first, "IVCDAT"), "20240105") << "built-in date format";
  EXPECT_EQ(Field(first, "DUEDAT"), "20240405") << "custom date format, time of day dropped";
  EXPECT_EQ(Field(first, "IVCCCY"), "USD") << "formula result";
  EXPECT_EQ(Field(first, "C_PAYFAG"), Gbk("1-发票日"));
  const NVProperty& second = xlsx.rows[1];
  EXPECT_EQ(Field(second, "IVCNBR"), "12345") << "a number in a text column";
  EXPECT_EQ(Field(second, "C_IVCAMT"), "1500");
  EXPECT_EQ(Field(second, "IVCDAT"), "20240106") << "date text";
  EXPECT_EQ(Field(second, "DUEDAT"), "20240406") << "date cell";
}

TEST(Import, XlsxIn1904DateSystem) {
  std::ifstream in(kFixtures / "handmade_xlsx/xl/workbook.xml");
  std::string workbook(std::istreambuf_iterator<char>(in), {});
  // The 13 characters of the empty workbookPr element are replaced with one that sets the 1904
  // system, so the same serials land 1462 days later.
  workbook.replace(workbook.find("<workbookPr/>"), 13, "<workbookPr date1904=\"1\"/>");
  const Imported xlsx = Import(ZipParts(kFixtures / "handmade_xlsx", {{"xl/workbook.xml", workbook}}), "xlsx");
  ASSERT_FALSE(xlsx.rows.empty());
  EXPECT_EQ(Field(xlsx.rows[0], "IVCDAT"), "20280106");
}

TEST(Import, RefusesWhatIsNoWorkbook) {
  const std::string columns = ParamLine("_Columns", kInvoiceColumns);
  const std::string workbook = ZipParts(kFixtures / "handmade_xlsx");
  std::string brokenSheet =
      ZipParts(kFixtures / "handmade_xlsx", {{"xl/worksheets/sheet2.xml", "<worksheet><sheetData>"}});
  std::string noWorkbook = ZipParts(kFixtures / "handmade_xlsx/_rels");
  std::string badString =
      ZipParts(kFixtures / "handmade_xlsx",
               {{"xl/worksheets/sheet2.xml",
                 "<worksheet><sheetData><row><c t=\"s\"><v>99</v></c></row></sheetData></worksheet>"}});
  // Each of these is refused as content and fills err: a zip signature with nothing after it, a
  // csv, a sheet cut off in mid-XML, a zip without the workbook parts, a shared-string index of 99
  // past the table, and the workbook cut in half.
  for (const std::string& bytes : {std::string("PK\x03\x04 not really"), ReadFixture("invoices_gbk.csv"), brokenSheet,
                                   noWorkbook, badString, workbook.substr(0, workbook.size() / 2)}) {
    char err[256] = {};
    char* result = nullptr;
    EXPECT_EQ(NVFilesImportData(bytes.data(), static_cast<int>(bytes.size()), "xlsx", columns.c_str(), &result, err,
                                sizeof err),
              NVFILES_BAD_CONTENT);
    EXPECT_NE(err[0], '\0');
  }
}

TEST(Import, RefusesBadRequests) {
  char err[256] = {};
  char* result = nullptr;
  const std::string good = ParamLine("_Columns", kInvoiceColumns);
  // xlsb is not a kind the library reads.
  EXPECT_EQ(NVFilesImportData("a", 1, "xlsb", good.c_str(), &result, err, sizeof err), NVFILES_BAD_REQUEST);
  // Each spec breaks a rule: no columns, a column without its flag, a flag other than Y or N, an
  // unknown kind, the reserved field _ROW, one heading used twice, one field used twice, or a
  // blank in a field name.
  for (const char* columns :
       {"", "IVCNBR|H", "IVCNBR|H|X", "IVCNBR|H|N|Q", "_ROW|H|N", "A|H|N,B|H|N", "A|H|N,A|I|N", "IV CNBR|H|N"}) {
    const std::string params = ParamLine("_Columns", columns);
    EXPECT_EQ(NVFilesImportData("a", 1, "csv", params.c_str(), &result, err, sizeof err), NVFILES_BAD_REQUEST)
        << columns;
  }
  EXPECT_EQ(NVFilesImportFile("/nonexistent/x.csv", "csv", good.c_str(), &result, err, sizeof err), NVFILES_IO_ERROR);
  // For a file that cannot be opened, err holds the system's text for the error.
  EXPECT_STREQ(err, "No such file or directory");
}

TEST(Import, XlsGivesTheRecordsTheSameInvoicesGiveInCsv) {
  // Headings in another order, a column outside the layout, number, integer, date, date-time
  // and custom-format date cells, empty cells.
  const Imported xls = Import(ReadFile(kXlsFixtures / "invoices.xls"), "xls");
  EXPECT_EQ(Errors(xls), std::vector<std::string>{});
  NVPropertyVector expected = Import(ReadFixture("invoices_gbk.csv"), "csv").rows;
  ASSERT_EQ(expected.size(), 3u);
  // The csv gives the amount as typed, while the xls number cell gives its value without the
  // trailing zero.
  expected[0]["C_IVCAMT"] = "1234.5";  // a number cell gives its value: the csv's text is "1,234.50"
  EXPECT_EQ(xls.rows, expected);
}

TEST(Import, XlsCellsUnderEachKindOfColumn) {
  const Imported xls =
      Import(ReadFile(kXlsFixtures / "values.xls"), "xls", Gbk("NO|编号|N|T,AMT|金额|Y|A,DAT|日期|Y|D"));
  // Errors: sixteen digits are too precise; a time alone or a plain number is not a date; a date
  // cell under the amount heading is reported by its date digits; a string GBK cannot hold is
  // refused. Rows with errors are missing from good.
  EXPECT_EQ(Errors(xls),
            (std::vector<std::string>{"5 B PRECISION 1000000000000000", "15 C DATE 12:00:00", "16 C DATE 45296",
                                      "17 B AMOUNT 20240105", "19 A ENCODING outside GBK ?"}));
  struct Good {
    const char* no;
    const char* amount;
    const char* date;
  } good[] = {
      {"double", "1234.5", ""},
      {"tenth", "0.1", ""},
      {"fifteen digits", "123456789012346", ""},  // 123456789012345.67 to fifteen digits
      {"negative", "-7.25", ""},
      {"binary noise", "100.1", ""},  // the stored 100.09999999999999
      {"42", "3", ""},                // integer cells
      {"-3", "-2147483648", ""},
      {"12345678901", "2147483648", ""},  // whole numbers stored as doubles
      {"date cell", "", "20240105"},
      {"date and time", "", "20240105"},
      {"date digits", "", "20240105"},
      {"date text", "", "20240105"},
      {"empty amount", "", ""},
      {"boolean", "1", ""},  // FreeXL gives TRUE as the integer 1
      {"grouped text", "1234.50", ""},
  };
  // good lists the rows left after the rows with errors, in sheet order.
  ASSERT_EQ(xls.rows.size(), std::size(good));
  for (std::size_t i = 0; i < std::size(good); ++i) {
    EXPECT_EQ(Field(xls.rows[i], "NO"), good[i].no);
    EXPECT_EQ(Field(xls.rows[i], "AMT"), good[i].amount) << good[i].no;
    EXPECT_EQ(Field(xls.rows[i], "DAT"), good[i].date) << good[i].no;
  }
}

TEST(Import, XlsBadRowsAndMissingHeadings) {
  const Imported bad = Import(ReadFile(kXlsFixtures / "bad_rows.xls"), "xls");
  EXPECT_EQ(Errors(bad),
            (std::vector<std::string>{"2 C AMOUNT 19.234,56", "4 C PRECISION 100.12345", "5 F DATE 2024-02-30"}));
  EXPECT_EQ(Field(bad.errors[0], "HEADING"), Gbk("金额"));
  ASSERT_EQ(bad.rows.size(), 2u);
  // A text cell keeps its digits as typed, unlike the number cell's 1234.5.
  EXPECT_EQ(Field(bad.rows[0], "C_IVCAMT"), "100.10") << "a text cell keeps its decimals";
  EXPECT_EQ(Field(bad.rows[1], "C_IVCAMT"), "2000");
  EXPECT_EQ(Field(bad.rows[1], "DUEDAT"), "20240405");
  EXPECT_EQ(Field(bad.rows[1], "_ROW"), "6");

  // The second worksheet holds every heading; only the first is read.
  for (const char* name : {"missing_heading.xls", "second_sheet.xls"}) {
    // Both missing headings are reported at row 1, the heading line, with no column.
    const Imported missing = Import(ReadFile(kXlsFixtures / name), "xls");
    EXPECT_EQ(Errors(missing), (std::vector<std::string>{"1  MISSING ", "1  MISSING "})) << name;
    EXPECT_EQ(Field(missing.errors[0], "HEADING"), Gbk("金额")) << name;
    EXPECT_EQ(Field(missing.errors[1], "HEADING"), Gbk("到期日")) << name;
    EXPECT_TRUE(missing.rows.empty()) << name;
  }
}

TEST(Import, XlsIn1904DateSystemWithItsHeadingsBelowEmptyRows) {
  const Imported xls =
      Import(ReadFile(kXlsFixtures / "dates_1904.xls"), "xls", Gbk("IVCNBR|发票号码|N,DUEDAT|到期日|N|D"));
  EXPECT_TRUE(xls.errors.empty());
  ASSERT_EQ(xls.rows.size(), 2u);
  EXPECT_EQ(Field(xls.rows[0], "DUEDAT"), "20240105");
  EXPECT_EQ(Field(xls.rows[1], "DUEDAT"), "20240105") << "serial 43834 counted from 1904";
  EXPECT_EQ(Field(xls.rows[1], "_ROW"), "5");
}

TEST(Import, RefusesWhatIsNoXlsWorkbook) {
  const std::string columns = ParamLine("_Columns", kInvoiceColumns);
  const std::string workbook = ReadFile(kXlsFixtures / "invoices.xls");
  const std::pair<std::string, const char*> cases[] = {
      {ReadFixture("invoices_gbk.csv"), "not an xls workbook"},
      {ZipParts(kFixtures / "handmade_xlsx"), "an xlsx workbook, not an xls one"},
      {ReadFile(kXlsFixtures / "password.xls"), "the workbook is protected by a password"},
      {workbook.substr(0, 512), "not an xls workbook that can be read"},
      {workbook.substr(0, workbook.size() - 512), "not an xls workbook that can be read"},
      // FreeXL reads 64 KiB past a string of this workbook: its process fails, not this one
      // (under AddressSanitizer that process prints its report, and the test still passes).
      {ReadFixture("freexl_overread.xls"), "not an xls workbook that can be read"},
      {"", "not an xls workbook"},
  };
  // err must begin with the given reason; any detail may follow it.
  for (const auto& [bytes, reason] : cases) {
    char err[256] = {};
    char* result = nullptr;
    EXPECT_EQ(NVFilesImportData(bytes.data(), static_cast<int>(bytes.size()), "xls", columns.c_str(), &result, err,
                                sizeof err),
              NVFILES_BAD_CONTENT)
        << reason;
    EXPECT_TRUE(std::string(err).starts_with(reason)) << err;
  }
}

// Record 1 holds a comma, a quote and a line break to test quoting, plus a value with blanks
// around it. Record 2 holds an amount beyond fifteen digits and a date before the spreadsheet's
// first day, both of which must be written as text, plus a value shaped like the xlsx escape form.
NVPropertyVector SampleRecords() {
  NVPropertyVector records(3);
  records[0] = {{"IVCNBR", "INV001"}, {"IVCAMT", "1234.50"}, {"IVCDAT", "20240105"}, {"NAME", Gbk("深圳华南电子")}};
  records[1] = {{"IVCNBR", "A,\"B\"\r\nC"}, {"IVCAMT", "-0.5"}, {"IVCDAT", "2024-02-29"}, {"NAME", " padded "}};
  // More digits than a spreadsheet keeps, and a date it cannot hold: both stay text.
  records[2] = {{"IVCNBR", "INV003"}, {"IVCAMT", "123456789012345.67"}, {"IVCDAT", "18991231"}, {"NAME", "_x0041_"}};
  return records;
}

// For export, a mapping is FIELD|heading with an optional kind. kReadBack reads the same headings
// back as required columns of the same kinds.
const std::string kMapping = Gbk("IVCNBR|发票号码,IVCAMT|金额|A,IVCDAT|发票日|D,NAME|名称");
const std::string kReadBack = Gbk("IVCNBR|发票号码|N,IVCAMT|金额|N|A,IVCDAT|发票日|N|D,NAME|名称|N");

// The output is taken by its length, because it may hold NUL bytes, and is then released with
// NVFilesFree. A failed export gives an empty string.
std::string Export(const char* kind, const NVPropertyVector& records, const std::string& params) {
  char err[256] = {};
  char* data = nullptr;
  int length = 0;
  const std::string lines = TIniPlus().ToString(records);
  EXPECT_EQ(NVFilesExportData(kind, params.c_str(), lines.c_str(), &data, &length, err, sizeof err), NVFILES_OK) << err;
  std::string bytes(data != nullptr ? data : "", length);
  NVFilesFree(data);
  return bytes;
}

TEST(Export, XlsxWrittenAndReadBack) {
  const NVPropertyVector records = SampleRecords();
  const std::string xlsx = Export("xlsx", records, ParamLine("_FieldMappings", kMapping));
  const Imported back = Import(xlsx, "xlsx", kReadBack);
  // The message is built only when the expectation fails, which is exactly when errors exist, so
  // indexing [0] stays within range.
  EXPECT_TRUE(back.errors.empty()) << Errors(back)[0];
  ASSERT_EQ(back.rows.size(), 3u);
  EXPECT_EQ(Field(back.rows[0], "IVCAMT"), "1234.5") << "a number cell gives its value, not its format";
  EXPECT_EQ(Field(back.rows[0], "NAME"), Gbk("深圳华南电子"));
  EXPECT_EQ(Field(back.rows[1], "IVCNBR"), "A,\"B\"\r\nC");
  EXPECT_EQ(Field(back.rows[1], "IVCDAT"), "20240229");
  EXPECT_EQ(Field(back.rows[1], "IVCAMT"), "-0.5");
  EXPECT_EQ(Field(back.rows[2], "IVCAMT"), "123456789012345.67");
  EXPECT_EQ(Field(back.rows[2], "NAME"), "_x0041_") << "text that looks like the workbook's own escape";
  const std::string sheet = ReadPart(xlsx, "xl/worksheets/sheet1.xml");
  // Amounts are written as number cells with style 2, and dates as serial numbers with style 3,
  // here 45296 for record 0's IVCDAT.
  EXPECT_NE(sheet.find("<c r=\"B2\" s=\"2\"><v>1234.5</v></c>"), std::string::npos) << "amounts are number cells";
  EXPECT_NE(sheet.find("<c r=\"C2\" s=\"3\"><v>45296</v></c>"), std::string::npos) << "dates are date cells";
  // Row 4 holds record 2, whose 17-digit amount is a shared string (t="s") and not a number.
  EXPECT_NE(sheet.find("<c r=\"B4\" t=\"s\">"), std::string::npos) << "a 17-digit amount stays text";
}

TEST(Export, DelimitedTextRoundTripsInBothEncodings) {
  const NVPropertyVector records = SampleRecords();
  for (const char* kind : {"csv", "txt"}) {
    for (const char* encoding : {"GBK", "UTF-8"}) {
      NVProperty params = {{"_FieldMappings", kMapping}, {"_Encoding", encoding}};
      const std::string bytes = Export(kind, records, TIniPlus().ToString(params));
      // UTF-8 output starts with the byte-order mark EF BB BF; GBK output has none.
      EXPECT_EQ(bytes.starts_with("\xEF\xBB\xBF"), std::string(encoding) == "UTF-8") << kind;
      const Imported back = Import(bytes, kind, kReadBack);
      EXPECT_TRUE(back.errors.empty()) << kind << " " << encoding;
      ASSERT_EQ(back.rows.size(), 3u) << kind;
      EXPECT_EQ(Field(back.rows[1], "IVCNBR"), "A,\"B\"\r\nC") << kind;
      // Export keeps the blanks, and the import trims them.
      EXPECT_EQ(Field(back.rows[1], "NAME"), "padded") << "values are read without surrounding blanks";
      EXPECT_EQ(Field(back.rows[0], "NAME"), Gbk("深圳华南电子")) << kind << " " << encoding;
    }
  }
  // A mapped field that the record lacks gives an empty cell, a value with a comma is quoted, and
  // every line ends with CRLF.
  const std::string csv = Export("csv", NVPropertyVector{NVProperty{{"IVCNBR", "A,B"}}},
                                 ParamLine("_FieldMappings", "IVCNBR|No,MISSING|Gone"));
  EXPECT_EQ(csv, "No,Gone\r\n\"A,B\",\r\n");
}

TEST(Export, XlsIsNotWritten) {
  char err[256] = {};
  char* data = nullptr;
  int length = 0;
  const std::string params = ParamLine("_FieldMappings", kMapping);
  EXPECT_EQ(NVFilesExportData("xls", params.c_str(), "IVCNBR=A ;\r\n", &data, &length, err, sizeof err),
            NVFILES_BAD_REQUEST);
  // xls export is refused with this message, and no data is returned.
  EXPECT_STREQ(err, "xls files are not written; write xlsx instead");
  EXPECT_EQ(data, nullptr);
}

// An export to a file either writes the whole file or leaves the old one in place.
TEST_F(TempDir, ExportReplacesTheFileOrLeavesIt) {
  const std::string path = Path("out.xlsx");
  const std::string params = ParamLine("_FieldMappings", kMapping);
  const std::string lines = TIniPlus().ToString(SampleRecords());
  char err[256] = {};
  ASSERT_EQ(NVFilesExportFile(path.c_str(), "xlsx", params.c_str(), lines.c_str(), err, sizeof err), NVFILES_OK) << err;
  char* result = nullptr;
  ASSERT_EQ(NVFilesImportFile(path.c_str(), "xlsx", ParamLine("_Columns", kReadBack).c_str(), &result, err, sizeof err),
            NVFILES_OK);
  EXPECT_EQ(Parse(result).rows.size(), 3u);
  const auto before = fs::file_size(path);
  // A sheet name with a slash is refused. The earlier file must keep its size, with no other file
  // left beside it.
  const std::string badSheet = TIniPlus().ToString(NVProperty{{"_FieldMappings", kMapping}, {"_SheetName", "a/b"}});
  EXPECT_EQ(NVFilesExportFile(path.c_str(), "xlsx", badSheet.c_str(), lines.c_str(), err, sizeof err),
            NVFILES_BAD_CONTENT);
  EXPECT_EQ(fs::file_size(path), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << "no file left behind";
  // A folder that does not exist gives an IO error, and a mapping without a heading is a bad
  // request.
  EXPECT_EQ(NVFilesExportFile(Path("no/such/dir.csv").c_str(), "csv", params.c_str(), lines.c_str(), err, sizeof err),
            NVFILES_IO_ERROR);
  EXPECT_EQ(NVFilesExportFile(path.c_str(), "csv", "_FieldMappings=IVCNBR ;", lines.c_str(), err, sizeof err),
            NVFILES_BAD_REQUEST);
}

TEST_F(TempDir, GbkPathsAndWholeFiles) {
  // The path is given as GBK bytes, and the library turns it into the UTF-8 name the file system
  // holds.
  const std::string gbkPath = Path(Gbk("发票.dat"));
  // A NUL and 0xFF among the bytes show that the data passes by length, not as text.
  const std::string bytes("\x00\x01\xFFz", 4);
  char err[256] = {};
  ASSERT_EQ(NVFilesWriteData(gbkPath.c_str(), bytes.data(), 4, err, sizeof err), NVFILES_OK) << err;
  EXPECT_TRUE(fs::exists(dir_ / "发票.dat")) << "the file system gets the UTF-8 name";
  char* data = nullptr;
  int length = 0;
  ASSERT_EQ(NVFilesReadData(gbkPath.c_str(), &data, &length, err, sizeof err), NVFILES_OK);
  EXPECT_EQ(std::string(data, length), bytes);
  NVFilesFree(data);
  // Reading a folder as a file fails with an IO error.
  EXPECT_EQ(NVFilesReadData(dir_.c_str(), &data, &length, err, sizeof err), NVFILES_IO_ERROR) << "a folder";
}

// The reader program's failures, with shell scripts standing in for it.
class XlsReaderProgramTest : public TempDir {
 protected:
  // Writes body as a shell script with the given permissions and returns it as the reader program,
  // with a 300 ms timeout.
  nvfiles::XlsReaderProgram StandIn(const std::string& name, const std::string& body,
                                    fs::perms permissions = fs::perms::owner_all) const {
    const fs::path script = dir_ / name;
    std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(script, permissions);
    return {script.string(), std::chrono::milliseconds(300)};
  }
  // Reads the invoices workbook through reader and returns its error text, or "(read)" if the read
  // succeeded.
  static std::string Refusal(const nvfiles::XlsReaderProgram& reader) {
    std::string error;
    const bool read = nvfiles::ReadXls(
        ReadFile(kXlsFixtures / "invoices.xls"), [](const nvfiles::Row&) {}, error, reader);
    return read ? "(read)" : error;
  }
};

TEST(XlsReadTimeout, ComesFromTheSettingOrIsThirtySeconds) {
  using std::chrono::milliseconds;
  // With no setting, an unparsable one, zero, a negative, a unit suffix, a leading blank or a
  // value past the accepted range, the timeout is 30 s. A setting of 2500 gives 2.5 s.
  EXPECT_EQ(nvfiles::XlsReadTimeout(nullptr), milliseconds(30000));
  for (const char* unusable : {"", "abc", "0", "-5", "15s", " 100", "99999999999"})
    EXPECT_EQ(nvfiles::XlsReadTimeout(unusable), milliseconds(30000)) << unusable;
  EXPECT_EQ(nvfiles::XlsReadTimeout("2500"), milliseconds(2500));

  // InstalledXlsReader reads this variable, which is removed straight after so that later tests
  // see the default.
  setenv("NVFILES_XLS_TIMEOUT_MS", "1234", 1);
  const nvfiles::XlsReaderProgram installed = nvfiles::InstalledXlsReader();
  unsetenv("NVFILES_XLS_TIMEOUT_MS");
  EXPECT_EQ(installed.timeout, milliseconds(1234));
  EXPECT_TRUE(fs::exists(installed.path)) << installed.path;
}

TEST_F(XlsReaderProgramTest, AReaderThatTakesTooLongIsStoppedAndReaped) {
  const struct {
    const char* name;
    const char* body;
  } hanging[] = {
      {"silent", "exec /bin/sleep 600"},
      {"closes_its_output", "exec >&-\nexec /bin/sleep 600"},
  };
  // The second script closes its output at once, so the reader sees its output end while the
  // process still runs; both scripts must end in the timeout message.
  for (const auto& reader : hanging) {
    EXPECT_EQ(Refusal(StandIn(reader.name, reader.body)), "the workbook took too long to read") << reader.name;
    // waitpid for any child with WNOHANG failing with ECHILD shows that no child remains, so the
    // script was killed and waited for.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << reader.name << ": the reader still runs or was not waited for";
    EXPECT_EQ(errno, ECHILD) << reader.name;
  }
}

TEST_F(XlsReaderProgramTest, AMissingOrBrokenReaderIsAReasonNeverACrash) {
  const std::string cannotStart = "the xls reader program nvfiles-xlsreader cannot be started (";
  const std::string failed = "not an xls workbook that can be read (its reader failed on it)";
  // A missing program and a program without execute permission report the system's text. Exit
  // status 127 is also reported as a program that cannot be started.
  EXPECT_EQ(Refusal({Path("none"), std::chrono::milliseconds(300)}), cannotStart + "No such file or directory)");
  EXPECT_EQ(Refusal(StandIn("not_executable", "exit 0", fs::perms::owner_read | fs::perms::owner_write)),
            cannotStart + "Permission denied)");
  EXPECT_EQ(Refusal(StandIn("lacks_a_library", "exit 127")), cannotStart + "exit status 127)");
  // A program that runs but gives no output, dies by a signal after a partial answer, or stops in
  // the middle of a record counts as a failed read of the workbook.
  EXPECT_EQ(Refusal(StandIn("says_nothing", "exit 0")), failed);
  EXPECT_EQ(Refusal(StandIn("crashes", "printf C; kill -SEGV $$")), failed);
  EXPECT_EQ(Refusal(StandIn("cut_short", "printf 'C\\001\\000'")), failed);
}

TEST_F(XlsReaderProgramTest, TheReaderSeesNothingOfTheClientsEnvironment) {
  setenv("NVFILES_READER_PROBE", "session token", 1);
  // The script reports whether both the probe variable and HOME were empty through its output,
  // which comes back as Refusal's error text.
  const std::string seen = Refusal(
      StandIn("probe",
              "if [ -z \"$NVFILES_READER_PROBE\" ] && [ -z \"$HOME\" ]; then seen=unseen; else seen=leaked; fi\n"
              "printf 'E\\006\\000\\000\\000%s' \"$seen\""));
  unsetenv("NVFILES_READER_PROBE");
  // unseen means the reader ran with neither the probe variable nor HOME set.
  EXPECT_EQ(seen, "unseen");
}

}  // namespace
