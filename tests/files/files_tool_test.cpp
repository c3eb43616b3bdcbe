// TFileTool, the module's binding of the file tool, over the built libnvfiles.so and
// libnvcrypt.so: the invoice window's column layout and field mapping as they stand,
// row errors as catalogue messages, the encrypted text files, and failures.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "comm/crypt/tnvcrypt.h"
#include "factoring/common/services/tfiletool.h"
#include "formats/texception.h"
#include "gbk.h"
#include "shell/catalogue/resourcecatalogue.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(KX_SOURCE_DIR) / "tests/files/fixtures";
const fs::path kXlsFixtures = XLS_FIXTURES_DIR;
// The invoice transfer window's import columns and save mapping, as the window has them.
const NVString kImportColumns =
    Gbk("IVCNBR|发票号码|N,YURREF|业务参考号|Y,IVCCCY|币种|N,C_IVCAMT|金额|N,C_PAYFAG|帐期计算依据|N,IVCDAT|"
        "发票日|N,"
        "BASDAT|提单日|Y,OTHDAT|其他日期|Y,DUEDAT|到期日|N");
const NVString kSaveMapping =
    Gbk("IVCNBR|发票号码,IVCCCY|币种,IVCAMT|金额,C_PAYFAG|帐期计算依据,IVCDAT|发票日,BASDAT|提单日,OTHDAT|"
        "其他日期,"
        "DUEDAT|到期日");

class FileToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_ = dlopen(NVFILES_PATH, RTLD_NOW | RTLD_LOCAL);
    crypto_ = dlopen(NVCRYPT_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(files_, nullptr) << dlerror();
    ASSERT_NE(crypto_, nullptr) << dlerror();
    crypt_ = std::make_unique<TNVCrypt>(crypto_, "Kestrine");
    tool_ = std::make_unique<TFileTool>(files_, crypt_.get());
    // Each process gets its own scratch folder under the system temp directory, so parallel test
    // runs do not share files.
    dir_ = fs::temp_directory_path() / ("files_tool_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  // Everything the test wrote is removed, including the lib copy made in the xls reader test.
  void TearDown() override { fs::remove_all(dir_); }

  NVString Path(const char* name) const { return (dir_ / name).string(); }

  // Only a TException is turned into its message; any other exception propagates and fails the
  // test. The sentinel lets an expected failure that never happened show up as a mismatch.
  static NVString Raised(const std::function<void()>& work) {
    try {
      work();
    } catch (const TException& e) {
      return e.Message();
    }
    return "(nothing raised)";
  }

  // Two invoice records: the first with only the invoice date, the second with BASDAT and a
  // display amount "1,200.20". The save mapping writes IVCAMT, not C_IVCAMT, so the export carries
  // "1200.20" and the import reads it back under C_IVCAMT.
  static NVPropertyVector Invoices() {
    NVPropertyVector invoices(2);
    invoices[0] = {{"IVCNBR", "INV001"},          {"IVCCCY", "USD"}, {"IVCAMT", "100.10"},   {"C_IVCAMT", "100.10"},
                   {"C_PAYFAG", Gbk("1-发票日")}, {"PAYFAG", "1"},   {"IVCDAT", "20201230"}, {"DUEDAT", "20210102"}};
    invoices[1] = {{"IVCNBR", "INV002"},          {"IVCCCY", "USD"}, {"IVCAMT", "1200.20"},  {"C_IVCAMT", "1,200.20"},
                   {"C_PAYFAG", Gbk("2-提单日")}, {"PAYFAG", "2"},   {"IVCDAT", "20201230"}, {"BASDAT", "20210105"},
                   {"DUEDAT", "20210304"}};
    return invoices;
  }

  void* files_ = nullptr;
  void* crypto_ = nullptr;
  std::unique_ptr<TNVCrypt> crypt_;
  // Declared after crypt_, so tool_ is destroyed first and never outlives the crypt object it was
  // given as a raw pointer.
  std::unique_ptr<TFileTool> tool_;
  fs::path dir_;
};

// In bad_rows.csv, rows 2, 4 and 5 fail and rows 3 and 6 survive. A message request is the padded
// code followed by ";row ;column letter ;column title ;cell text". The column letter follows the
// position in the file, so the amount is C and the due date is F.
TEST_F(FileToolTest, BadRowsComeBackAsCatalogueMessagesWithTheGoodRows) {
  const TFileImport import = tool_->Import((kFixtures / "bad_rows.csv").string(), TFileKind::Csv, kImportColumns);
  ASSERT_EQ(import.errors.size(), 3u);
  EXPECT_EQ(import.errors[0].MessageRequest(), "NVFT003  ;2 ;C ;" + Gbk("金额") + " ;19.234,56");
  EXPECT_EQ(import.errors[1].MessageRequest(), "NVFT004  ;4 ;C ;" + Gbk("金额") + " ;100.12345");
  EXPECT_EQ(import.errors[2].MessageRequest(), "NVFT005  ;5 ;F ;" + Gbk("到期日") + " ;2024-02-30");
  EXPECT_EQ(import.rowNumbers, (std::vector<int>{3, 6}));
  ASSERT_EQ(import.rows.size(), 2u);
  EXPECT_FALSE(import.rows[0].contains("_ROW")) << "the row number is kept beside the record";
  // A good row's amount comes back in plain form, with no thousands separator.
  EXPECT_EQ(FieldOf(import.rows[1], "C_IVCAMT"), "2000");

  // The same request renders in English under code page 437 and in Chinese under 936.
  auto& catalogue = TResourceCatalogue::Instance();
  EXPECT_EQ(catalogue.GetMessage(import.errors[0].MessageRequest(), 437, false),
            "Row 2, column C (" + Gbk("金额") + "): \"19.234,56\" is not an amount.");
  EXPECT_EQ(catalogue.GetMessage(import.errors[2].MessageRequest(), 936, false),
            Gbk("第5行F列（到期日）：“2024-02-30”不是有效的日期！"));
}

// No kind is named for the first four entries, yet only C_IVCAMT is checked as an amount:
// "2024-02-30" under IVCNBR, "2024/4/5" under DUEDAT and "19.234" under REMARK raise nothing. RATE
// carries an explicit A and so is checked as an amount, which rejects "x".
TEST_F(FileToolTest, KindsComeFromTheFieldNames) {
  const NVString columns = Gbk("IVCNBR|发票号码|N,C_IVCAMT|金额|N,DUEDAT|到期日|N,REMARK|备注|Y,RATE|费率|Y|A");
  std::ofstream(Path("kinds.csv"), std::ios::binary)
      << Gbk("发票号码,金额,到期日,备注,费率\r\n2024-02-30,abc,2024/4/5,19.234,x\r\n");
  const TFileImport import = tool_->Import(Path("kinds.csv"), TFileKind::Csv, columns);
  ASSERT_EQ(import.errors.size(), 2u);
  EXPECT_EQ(import.errors[0].code, "AMOUNT");
  EXPECT_EQ(import.errors[0].field, "C_IVCAMT");
  EXPECT_EQ(import.errors[1].code, "AMOUNT") << "a kind named in the entry wins";
  EXPECT_EQ(import.errors[1].field, "RATE");
}

// One path is reused for every kind, so each export overwrites the file from the previous pass.
// The import columns also name YURREF, which the save mapping never writes, and the import is
// still expected to be Ok.
TEST_F(FileToolTest, SavedInvoicesImportAgainInEveryKind) {
  for (TFileKind kind :
       {TFileKind::Csv, TFileKind::Text, TFileKind::Xlsx, TFileKind::EncryptedCsv, TFileKind::EncryptedText}) {
    const NVString path = Path("invoices.out");
    tool_->Export(path, kind, Invoices(), kSaveMapping);
    const TFileImport import = tool_->Import(path, kind, kImportColumns);
    EXPECT_TRUE(import.Ok()) << static_cast<int>(kind) << " " << import.errors[0].MessageRequest();
    ASSERT_EQ(import.rows.size(), 2u);
    // Xlsx stores the amount as a number, so the trailing zero is lost and "1200.20" comes back as
    // "1200.2".
    EXPECT_EQ(FieldOf(import.rows[1], "C_IVCAMT"), kind == TFileKind::Xlsx ? "1200.2" : "1200.20");
    EXPECT_EQ(FieldOf(import.rows[1], "BASDAT"), "20210105");
    EXPECT_EQ(FieldOf(import.rows[0], "C_PAYFAG"), Gbk("1-发票日"));
    // Row numbers start at 2 because the header is row 1.
    EXPECT_EQ(import.rowNumbers, (std::vector<int>{2, 3}));
  }
}

// The stored bytes must not contain the plain invoice number. The client's own decryption recovers
// the CSV, whose header lists the save mapping's titles in order.
TEST_F(FileToolTest, EncryptedFilesAreTheClientsEncryptedTextFiles) {
  const NVString path = Path("invoices.enc");
  tool_->Export(path, TFileKind::EncryptedCsv, Invoices(), kSaveMapping);
  std::ifstream in(path, std::ios::binary);
  const NVString stored(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(stored.find("INV001"), NVString::npos);
  NVString plain;
  crypt_->ReadNVEncryptedFile(path, plain);
  EXPECT_TRUE(plain.starts_with(Gbk("发票号码,币种,金额")));

  // A missing encrypted file fails with NVFT011, the path and the system error text, just as a
  // missing plain file does.
  const NVString missing = Path("missing.enc");
  EXPECT_EQ(Raised([&] { tool_->Import(missing, TFileKind::EncryptedCsv, kImportColumns); }),
            "NVFT011  ;" + missing + " ;No such file or directory");
  EXPECT_FALSE(fs::exists(missing)) << "an import never creates the file it reads";
  // Not text under one decryption nor under two (the client's rule for files enciphered twice).
  const NVString garbage = Path("garbage.enc");
  std::ofstream(garbage, std::ios::binary) << std::string(256, '\x01');
  // Here the expected message is a fixed prefix and the path, with no NVFT code.
  EXPECT_EQ(Raised([&] { tool_->Import(garbage, TFileKind::EncryptedCsv, kImportColumns); }),
            "\xB7\xC7\xB7\xA8\xCE\xC4\xBC\xFE\xA3\xBA" + garbage);  // 非法文件：
}

TEST_F(FileToolTest, FilesThatCannotBeReadOrWritten) {
  const NVString missing = Path("none.xlsx");
  EXPECT_EQ(Raised([&] { tool_->Import(missing, TFileKind::Xlsx, kImportColumns); }),
            "NVFT011  ;" + missing + " ;No such file or directory");
  // Reading a CSV file as Xlsx fails as unreadable content (NVFT010). Only the prefix is checked
  // because the reason text comes from the library.
  const NVString csv = (kFixtures / "invoices_gbk.csv").string();
  EXPECT_TRUE(
      Raised([&] { tool_->Import(csv, TFileKind::Xlsx, kImportColumns); }).starts_with("NVFT010  ;" + csv + " ;"));
  // Writing into a folder that does not exist fails with NVFT012. For the encrypted kind only the
  // prefix is compared.
  const NVString nowhere = Path("no/dir/x.csv");
  EXPECT_EQ(Raised([&] { tool_->Export(nowhere, TFileKind::Csv, Invoices(), kSaveMapping); }),
            "NVFT012  ;" + nowhere + " ;No such file or directory");
  EXPECT_TRUE(Raised([&] {
                tool_->Export(nowhere, TFileKind::EncryptedCsv, Invoices(), kSaveMapping);
              }).starts_with("NVFT012  ;" + nowhere + " ;"));
  EXPECT_EQ(Raised([&] { TFileTool::FromModule(); }), "NVFT013") << "the module has not started";
  // The main program's handle lacks the library's exports, so the constructor fails on the first
  // function it resolves.
  void* self = dlopen(nullptr, RTLD_NOW);
  EXPECT_EQ(Raised([&] { TFileTool unbound(self, nullptr); }), "Get function address failed: NVFilesImportFile");
  dlclose(self);
}

TEST_F(FileToolTest, XlsIsReadAndNeverWritten) {
  // The xls fixture yields three rows; an amount of 1234.5 and a date converted to yyyymmdd show
  // the cell conversion.
  const TFileImport import = tool_->Import((kXlsFixtures / "invoices.xls").string(), TFileKind::Xls, kImportColumns);
  EXPECT_TRUE(import.Ok()) << import.errors[0].MessageRequest();
  ASSERT_EQ(import.rows.size(), 3u);
  EXPECT_EQ(FieldOf(import.rows[0], "C_IVCAMT"), "1234.5");
  EXPECT_EQ(FieldOf(import.rows[1], "BASDAT"), "20240108");

  const NVString renamed = Path("workbook.xls");
  // An xlsx workbook renamed to .xls is recognised by its content and refused with that reason.
  tool_->Export(Path("workbook.xlsx"), TFileKind::Xlsx, Invoices(), kSaveMapping);
  fs::rename(Path("workbook.xlsx"), renamed);
  EXPECT_EQ(Raised([&] { tool_->Import(renamed, TFileKind::Xls, kImportColumns); }),
            "NVFT010  ;" + renamed + " ;an xlsx workbook, not an xls one");
  const NVString locked = (kXlsFixtures / "password.xls").string();
  EXPECT_EQ(Raised([&] { tool_->Import(locked, TFileKind::Xls, kImportColumns); }),
            "NVFT010  ;" + locked + " ;the workbook is protected by a password");

  const NVString saved = Path("saved.xls");
  // Saving as Xls is always refused with NVFT015, and no file is left behind.
  const NVString refusal = Raised([&] { tool_->Export(saved, TFileKind::Xls, Invoices(), kSaveMapping); });
  EXPECT_EQ(refusal, "NVFT015  ;" + saved);
  EXPECT_FALSE(fs::exists(saved));
  EXPECT_EQ(TResourceCatalogue::Instance().GetMessage(refusal, 437, false),
            "The file " + saved + " cannot be saved in the old .xls format; save it as an .xlsx file.");
}

TEST_F(FileToolTest, XlsWithoutItsReaderProgramIsRefusedWithTheReason) {
  // A copy of the library with no bin folder beside its folder.
  fs::create_directories(dir_ / "lib");
  // The reader program is looked for relative to the library's own folder, so this copy cannot
  // find it.
  fs::copy_file(NVFILES_PATH, dir_ / "lib/libnvfiles.so");
  void* alone = dlopen((dir_ / "lib/libnvfiles.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(alone, nullptr) << dlerror();
  const NVString invoices = (kXlsFixtures / "invoices.xls").string();
  EXPECT_EQ(Raised([&] { TFileTool(alone, crypt_.get()).Import(invoices, TFileKind::Xls, kImportColumns); }),
            "NVFT010  ;" + invoices +
                " ;the xls reader program nvfiles-xlsreader cannot be started (No such file or directory)");
  dlclose(alone);
}

// Extensions match without regard to case. An unknown extension, or a dot that appears only in a
// folder name, gives no kind.
TEST(FileKinds, ByExtension) {
  EXPECT_EQ(TFileTool::KindOfPath("/a/b.CSV"), TFileKind::Csv);
  EXPECT_EQ(TFileTool::KindOfPath("b.txt"), TFileKind::Text);
  EXPECT_EQ(TFileTool::KindOfPath("b.Xlsx"), TFileKind::Xlsx);
  EXPECT_EQ(TFileTool::KindOfPath("b.XLS"), TFileKind::Xls);
  EXPECT_EQ(TFileTool::KindOfPath("b.xlsb"), std::nullopt);
  EXPECT_EQ(TFileTool::KindOfPath("a.d/b"), std::nullopt);
}

}  // namespace
