/*
 * Reads and writes the client's parameter tables through a TParamStore. Whole TIni and TIniPlus
 * tables travel as text under their SYS:PROP keys, single sections come back as parsed record
 * lines, and single values are looked up by key or by value. Most code-to-text helpers are one
 * Lookup or Reverse on a fixed table and section. The province and city helpers try the newer
 * table first and fall back to the older one. LoadWithKey fills the store from enciphered files
 * under the base directory, read through the crypt services.
 */
#include "params/tsysproperty.h"

#include <cerrno>
#include <cstdlib>

#include "comm/crypt/tnvcrypt.h"
#include "formats/recordsettext.h"
#include "formats/texception.h"
#include "formats/tproperties.h"
#include "params/tparamstore.h"

namespace {

// Store keys of the tables. Every host-parameter section and value read uses kNewHostParam;
// kHostParam is only written alongside it and read whole by GetHostParam(TIni&).
const NVString kSysParam = "SYS:PROP:SYSPARAM";
const NVString kNewHostParam = "SYS:PROP:NEWHOSTPARAM";
const NVString kHostParam = "SYS:PROP:HOSTPARAM";
const NVString kCity = "SYS:PROP:CITY";
const NVString kNewCity = "SYS:PROP:NEWCITY";
const NVString kFinanceFmt = "SYS:PROP:FINANCEFMT";
const NVString kRepContent = "SYS:PROP:REPCONTENT";
const NVString kRepDescript = "SYS:PROP:REPDESCRIPT";
const NVString kLC = "SYS:PROP:LC";
const NVString kHostExpand = "SYS:PROP:HOSTEXPAND";

const NVString kShi = "\xCA\xD0";  // 市, the suffix of a city name
// Full names compared by IsMunicipality, each also matched without its 市 suffix.
const NVString kMunicipalities[] = {
    "\xB1\xB1\xBE\xA9\xCA\xD0",  // 北京市
    "\xC9\xCF\xBA\xA3\xCA\xD0",  // 上海市
    "\xD6\xD8\xC7\xEC\xCA\xD0",  // 重庆市
    "\xCC\xEC\xBD\xF2\xCA\xD0",  // 天津市
};

// A record line "NAME=value ;..." into a record, line-break tokens restored.
NVProperty ParseRecordLine(const NVString& line) {
  NVProperty raw;
  TIniPlus::ParseString(line, raw, RecordSetText::kFieldSeparator);
  NVProperty record;
  for (const auto& [name, value] : raw) {
    // AppendUnescaped appends, so each restored value starts from an empty string.
    NVString restored;
    RecordSetText::AppendUnescaped(restored, value);
    record.emplace(name, std::move(restored));
  }
  return record;
}

// The preferred table of a "this, else that" lookup may be missing altogether (no new city
// table, no host parameters before log-in); it then simply has no entry.
template <typename F>
auto Preferred(F read) -> decltype(read()) {
  // Only TException is absorbed. The empty value returned then makes the caller take its fallback
  // table, while any other exception still propagates.
  try {
    return read();
  } catch (const TException&) {
    return {};
  }
}

// Splits on CR LF and skips empty lines, so "A=1 ;\r\n\r\nB=2 ;" gives two records. A last line
// without CR LF is still kept.
NVPropertyVector ParseRecordLines(const NVString& lines) {
  NVPropertyVector records;
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find("\r\n", start);
    if (end == NVString::npos) end = lines.size();
    const NVString line = lines.substr(start, end - start);
    if (!line.empty()) records.push_back(ParseRecordLine(line));
    // When no CR LF remains, end is the size, so start moves past it and the loop ends.
    start = end + 2;
  }
  return records;
}

}  // namespace

// crypt may be null, and every LoadEncrypt method then throws NVFR040. baseDir prefixes relative
// file names in FilePath.
TSysProperty::TSysProperty(TParamStore& store, TNVCrypt* crypt, NVString baseDir)
    : store_(store), crypt_(crypt), baseDir_(std::move(baseDir)) {}

TSysProperty::~TSysProperty() = default;

// ---- whole tables ----

NVString TSysProperty::TableText(const NVString& key) { return store_.GetTable(key); }

// Each setter replaces the whole table with its text form under its key. Each getter loads that
// text back: TIni tables through LoadFromStream, TIniPlus tables through LoadStream.
void TSysProperty::SetCity(const TIni& table) { store_.SetTable(kCity, table.ToString()); }
void TSysProperty::GetCity(TIni& table) { table.LoadFromStream(TableText(kCity)); }
void TSysProperty::SetNewCity(const TIni& table) { store_.SetTable(kNewCity, table.ToString()); }
void TSysProperty::GetNewCity(TIni& table) { table.LoadFromStream(TableText(kNewCity)); }
void TSysProperty::SetSysParam(const TIni& table) { store_.SetTable(kSysParam, table.ToString()); }
void TSysProperty::GetSysParam(TIni& table) { table.LoadFromStream(TableText(kSysParam)); }
void TSysProperty::SetFinanceFmt(const TIni& table) { store_.SetTable(kFinanceFmt, table.ToString()); }
void TSysProperty::GetFinanceFmt(TIni& table) { table.LoadFromStream(TableText(kFinanceFmt)); }
void TSysProperty::SetRepContent(const TIniPlus& table) { store_.SetRecordSetTable(kRepContent, table.ToStream()); }
void TSysProperty::GetRepContent(TIniPlus& table) { table.LoadStream(store_.GetRecordSetTable(kRepContent)); }
void TSysProperty::SetRepDescript(const TIniPlus& table) { store_.SetRecordSetTable(kRepDescript, table.ToStream()); }
void TSysProperty::GetRepDescript(TIniPlus& table) { table.LoadStream(store_.GetRecordSetTable(kRepDescript)); }
void TSysProperty::SetLC(const TIniPlus& table) { store_.SetRecordSetTable(kLC, table.ToStream()); }
void TSysProperty::GetLC(TIniPlus& table) { table.LoadStream(store_.GetRecordSetTable(kLC)); }

// The same text goes under both host-parameter keys. A whole-table read of either key then sees
// it, and the section and value reads, which use the new key, agree with it.
void TSysProperty::SetNewHostParam(const TIni& table) {
  const NVString text = table.ToString();
  store_.SetTable(kNewHostParam, text);
  store_.SetTable(kHostParam, text);
}

void TSysProperty::GetNewHostParam(TIni& table) { table.LoadFromStream(TableText(kNewHostParam)); }
void TSysProperty::GetHostParam(TIni& table) { table.LoadFromStream(TableText(kHostParam)); }

// ---- sections and values ----

NVProperty TSysProperty::Section(const NVString& table, const NVString& section) {
  // The store returns the section as one record line, and ParseRecordLine turns it into a
  // name-to-value record with line breaks restored.
  return ParseRecordLine(store_.GetTableSection(table, section));
}

// Lookup and Reverse pass the store's result through unchanged. The callers below treat an empty
// result as not found.
NVString TSysProperty::Lookup(const NVString& table, const NVString& section, const NVString& code) {
  return store_.GetTableValue(table, section, code);
}

NVString TSysProperty::Reverse(const NVString& table, const NVString& section, const NVString& text) {
  return store_.GetTableKey(table, section, text);
}

NVProperty TSysProperty::GetSysParam(const NVString& section) { return Section(kSysParam, section); }
// Host-parameter section reads go to the new table, so GetHostParam and GetNewHostParam return the
// same record.
NVProperty TSysProperty::GetHostParam(const NVString& section) { return Section(kNewHostParam, section); }
void TSysProperty::GetNewHostParam(const NVString& section, NVProperty& record) {
  record = Section(kNewHostParam, section);
}

void TSysProperty::GetSysParamEx(const NVString& section, TProperties& props) {
  // Clearing first means a missing or empty section leaves props empty, rather than holding keys
  // from an earlier call.
  props.Clear();
  for (const auto& [key, value] : GetSysParam(section)) props.AddProperty(key, value);
}

void TSysProperty::GetHostParamEx(const NVString& section, TProperties& props) {
  props.Clear();
  for (const auto& [key, value] : GetHostParam(section)) props.AddProperty(key, value);
}

// Each host form and its New form read the same table. GetValue and GetKey are the
// system-parameter reads under shorter names.
NVString TSysProperty::GetSysParamByKey(const NVString& s, const NVString& k) { return Lookup(kSysParam, s, k); }
NVString TSysProperty::GetHostParamByKey(const NVString& s, const NVString& k) { return Lookup(kNewHostParam, s, k); }
NVString TSysProperty::GetNewHostParamByKey(const NVString& s, const NVString& k) {
  return Lookup(kNewHostParam, s, k);
}
NVString TSysProperty::GetSysParamByValue(const NVString& s, const NVString& v) { return Reverse(kSysParam, s, v); }
NVString TSysProperty::GetHostParamByValue(const NVString& s, const NVString& v) {
  return Reverse(kNewHostParam, s, v);
}
NVString TSysProperty::GetNewHostParamByValue(const NVString& s, const NVString& v) {
  return Reverse(kNewHostParam, s, v);
}
NVString TSysProperty::GetValue(const NVString& s, const NVString& k) { return Lookup(kSysParam, s, k); }
NVString TSysProperty::GetKey(const NVString& s, const NVString& v) { return Reverse(kSysParam, s, v); }

// Returns the CR LF separated records of one LC section, each parsed like a record line.
NVPropertyVector TSysProperty::GetLC(const NVString& section) {
  return ParseRecordLines(store_.GetRecordSetSection(kLC, section));
}

NVProperty TSysProperty::GetHostExpand(const NVString& section) { return Section(kHostExpand, section); }

// Reads hexadecimal after 0x or 0X, otherwise decimal. strtol stops at the first character it
// cannot use and gives 0 when there is no number, so "" and "abc" give 0, "12x" gives 12 and
// "0x1F" gives 31. The long result is narrowed to int.
int TSysProperty::ParseNumber(const NVString& text) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    return static_cast<int>(std::strtol(text.c_str() + 2, nullptr, 16));
  return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// Each limit is 0 when its key is absent, because the empty lookup parses to 0.
int TSysProperty::GetMaxPackageOpr() { return ParseNumber(Lookup(kSysParam, "OTHER", "MAX_PACKAGE_PAYOPR")); }
int TSysProperty::GetMaxPackageAuth() { return ParseNumber(Lookup(kSysParam, "OTHER", "MAX_PACKAGE_PAYAUTH")); }
int TSysProperty::GetCertRenewDays() { return ParseNumber(Lookup(kSysParam, "OTHER", "CERT_RENEW_DAYS")); }
int TSysProperty::GetAttachMaxNum(const NVString& kind) { return ParseNumber(Lookup(kSysParam, "ATTACH", kind)); }
NVString TSysProperty::GetFilter(const NVString& kind) { return Lookup(kSysParam, "FILETRANSFER", kind); }

// An entry set to empty text counts as absent and also yields fallback.
NVString TSysProperty::GetEmergency(const NVString& kind, const NVString& fallback) {
  NVString value = Lookup(kSysParam, "EMERGENCY", kind);
  return value.empty() ? fallback : value;
}

// A configured link wins. The four known names have built-in defaults, and any other unconfigured
// name gives empty.
NVString TSysProperty::GetLinker(const NVString& name) {
  NVString value = Lookup(kSysParam, "LINKER", name);
  if (!value.empty()) return value;
  if (name == "NVHOME") return "http://127.0.0.1:8642/";
  if (name == "DEMO") return "http://127.0.0.1:8642/demo";
  if (name == "FAQ") return "http://127.0.0.1:8642/faq";
  if (name == "SERVICE") return "http://127.0.0.1:8642/service";
  return {};
}

// ---- code to text ----

NVString TSysProperty::GetC_CcyNbr(const NVString& code) {
  // An unknown code maps to "10", never to empty.
  NVString text = Lookup(kNewHostParam, "SYCCYNBR", code);
  return text.empty() ? NVString("10") : text;
}
NVString TSysProperty::GetCcyNbr(const NVString& t) { return Reverse(kNewHostParam, "SYCCYNBR", t); }
// Each helper reads one fixed section. GetC_ forms map a code to its text with Lookup, and most
// plain-named forms map text back to its code with Reverse.
NVString TSysProperty::GetC_BbkNbr(const NVString& c) { return Lookup(kNewHostParam, "NCBBKNBR", c); }
NVString TSysProperty::GetBbkNbr(const NVString& t) { return Reverse(kNewHostParam, "NCBBKNBR", t); }
NVString TSysProperty::GetC_AccItm(const NVString& c) { return Lookup(kNewHostParam, "ACACTCOD", c); }
NVString TSysProperty::GetC_AgcTyp(const NVString& c) { return Lookup(kNewHostParam, "NCAGCTYP", c); }
NVString TSysProperty::GetAgcTyp(const NVString& t) { return Reverse(kNewHostParam, "NCAGCTYP", t); }
NVString TSysProperty::GetC_AgpTyp(const NVString& c) { return Lookup(kNewHostParam, "NCAGCTYP", c); }
NVString TSysProperty::GetAgpTyp(const NVString& t) { return Reverse(kNewHostParam, "NCAGCTYP", t); }
NVString TSysProperty::GetC_BusCod(const NVString& c) { return Lookup(kNewHostParam, "NCBUSCOD", c); }
NVString TSysProperty::GetBusCod(const NVString& t) { return Reverse(kNewHostParam, "NCBUSCOD", t); }
NVString TSysProperty::GetC_StlChn(const NVString& c) { return Lookup(kNewHostParam, "NCBUSLVL", c); }
NVString TSysProperty::GetStlChn(const NVString& t) { return Reverse(kNewHostParam, "NCBUSLVL", t); }
NVString TSysProperty::GetC_ReqSts(const NVString& c) { return Lookup(kNewHostParam, "NCREQSTA", c); }
NVString TSysProperty::GetC_RtnFlg(const NVString& c) { return Lookup(kNewHostParam, "NCRTNFLG", c); }
NVString TSysProperty::GetC_OprChn(const NVString& c) { return Lookup(kNewHostParam, "NCOPRCHN", c); }
NVString TSysProperty::GetC_OprCod(const NVString& c) { return Lookup(kNewHostParam, "NCGRTOPR", c); }
NVString TSysProperty::GetC_OrdSta(const NVString& c) { return Lookup(kNewHostParam, "NCORDSTA", c); }
NVString TSysProperty::GetC_OrdSts(const NVString& c) { return Lookup(kNewHostParam, "NCORDSTS", c); }
NVString TSysProperty::GetC_AvlTyp(const NVString& c) { return Lookup(kNewHostParam, "NCAVLTP2", c); }
NVString TSysProperty::GetC_DrfTim(const NVString& c) { return Lookup(kNewHostParam, "NCDRFTM2", c); }
// The section name contains a dot and is passed to the store as it stands.
NVString TSysProperty::GetBusCtr(const NVString& c) { return Lookup(kNewHostParam, "NCBUSCTL.CTLDTA", c); }
// From here on the sections are read from the system parameter table, not the host one.
NVString TSysProperty::GetC_CorPst(const NVString& c) { return Lookup(kSysParam, "NCCORPST", c); }
NVString TSysProperty::GetCorPst(const NVString& t) { return Reverse(kSysParam, "NCCORPST", t); }
NVString TSysProperty::GetC_CtfTyp(const NVString& c) { return Lookup(kSysParam, "NCCTFTYP", c); }
NVString TSysProperty::GetCtfTyp(const NVString& t) { return Reverse(kSysParam, "NCCTFTYP", t); }
NVString TSysProperty::GetC_CtnCod(const NVString& c) { return Lookup(kSysParam, "PBCNRCOD", c); }
NVString TSysProperty::GetCtnCod(const NVString& t) { return Reverse(kSysParam, "PBCNRCOD", t); }
NVString TSysProperty::GetC_UsrTyp(const NVString& c) { return Lookup(kSysParam, "NCUSRTYP", c); }
NVString TSysProperty::GetC_UsrSts(const NVString& c) { return Lookup(kSysParam, "NCUSRSTS", c); }
NVString TSysProperty::GetC_IntCod(const NVString& c) { return Lookup(kSysParam, "ACINTCOD", c); }
NVString TSysProperty::GetC_IntTyp(const NVString& c) { return Lookup(kSysParam, "ACINTTYP", c); }
NVString TSysProperty::GetC_StsCod(const NVString& c) { return Lookup(kSysParam, "STSCOD", c); }
NVString TSysProperty::GetC_SalTyp(const NVString& c) { return Lookup(kSysParam, "SALTYP", c); }
NVString TSysProperty::GetSalTyp(const NVString& t) { return Reverse(kSysParam, "SALTYP", t); }
NVString TSysProperty::GetCcyIco(const NVString& c) { return Lookup(kSysParam, "CURRENCYICON", c); }

NVString TSysProperty::GetCcyUnt(const NVString& code) {
  // An unknown code falls back to the unit 元.
  NVString unit = Lookup(kSysParam, "CURRENCYUNIT", code);
  return unit.empty() ? NVString("\xD4\xAA") : unit;  // 元
}

// ---- provinces and cities ----

NVString TSysProperty::GetC_ApvCod(const NVString& code) {
  // The host list is read under Preferred. A missing host table, or an empty name in it, falls
  // back to the PBPVCCOD section of the system table.
  NVString name = Preferred([&] { return Lookup(kNewHostParam, "SYPVCLST", code); });
  return name.empty() ? Lookup(kSysParam, "PBPVCCOD", code) : name;
}

NVString TSysProperty::GetApvCod(const NVString& name) {
  NVString code = Preferred([&] { return Reverse(kNewHostParam, "SYPVCLST", name); });
  return code.empty() ? Reverse(kSysParam, "PBPVCCOD", name) : code;
}

// Returns the whole province section, host list first. A missing or empty host list gives the
// PBPVCCOD section instead.
NVProperty TSysProperty::GetProvince() {
  NVProperty provinces = Preferred([&] { return Section(kNewHostParam, "SYPVCLST"); });
  return provinces.empty() ? Section(kSysParam, "PBPVCCOD") : provinces;
}

NVString TSysProperty::GetShortApvCod(const NVString& code) { return Lookup(kSysParam, "PBSHTPVCCOD", code); }

// Both 北京市 and 北京 match. Other names do not match, even when they end in 市.
bool TSysProperty::IsMunicipality(const NVString& name) {
  for (const NVString& m : kMunicipalities)
    if (name == m || name == ShortCityName(m)) return true;
  return false;
}

// Strips one trailing 市 only when something comes before it, so 市 alone comes back unchanged. The
// match compares bytes, so the name must carry the same GBK bytes as the suffix.
NVString TSysProperty::ShortCityName(const NVString& name) {
  if (name.size() > kShi.size() && name.compare(name.size() - kShi.size(), kShi.size(), kShi) == 0)
    return name.substr(0, name.size() - kShi.size());
  return name;
}

// Reads the new city table first and uses the old one when the new read throws or returns empty.
NVString TSysProperty::CityLookup(const NVString& section, const NVString& code) {
  NVString value = Preferred([&] { return Lookup(kNewCity, section, code); });
  return value.empty() ? Lookup(kCity, section, code) : value;
}

NVString TSysProperty::CityReverse(const NVString& section, const NVString& name) {
  NVString key = Preferred([&] { return Reverse(kNewCity, section, name); });
  return key.empty() ? Reverse(kCity, section, name) : key;
}

NVString TSysProperty::GetC_CtyCod(const NVString& code) { return CityLookup("CITY", code); }
NVString TSysProperty::GetCtyCod(const NVString& name) { return CityReverse("CITY", name); }

// Tries the name as given, then with 市 appended, so 上海 finds the code stored for 上海市.
NVString TSysProperty::GetShortCtyCod(const NVString& name) {
  NVString code = GetCtyCod(name);
  return code.empty() ? GetCtyCod(name + kShi) : code;
}

// A municipality is its own only city: the province name with 市 added is looked up and returned as
// one code-to-name entry, or as an empty record. Any other province maps through the PROVINCE
// section to the code that names its city section, and an unmapped name is used as the section
// itself.
NVProperty TSysProperty::GetCities(const NVString& province) {
  if (IsMunicipality(province)) {
    const NVString full = ShortCityName(province) + kShi;
    NVString code = GetCtyCod(full);
    return code.empty() ? NVProperty{} : NVProperty{{code, full}};
  }
  NVString code = CityReverse("PROVINCE", province);
  if (code.empty()) code = province;
  // The city section comes from the new table first and from the old one when the new read is
  // missing or empty.
  NVProperty cities = Preferred([&] { return Section(kNewCity, code); });
  return cities.empty() ? Section(kCity, code) : cities;
}

// GetCityName and GetCityKey reuse the fallback lookups. The New forms read only the new city
// table and never fall back.
NVString TSysProperty::GetCityName(const NVString& code) { return GetC_CtyCod(code); }
NVString TSysProperty::GetCityKey(const NVString& name) { return GetShortCtyCod(name); }
NVString TSysProperty::GetNewCityName(const NVString& code) { return Lookup(kNewCity, "CITY", code); }
NVString TSysProperty::GetNewCityKey(const NVString& name) { return Reverse(kNewCity, "CITY", name); }

// ---- currencies ----

NVString TSysProperty::CurrencyField(const NVString& matchField, const NVString& value, const NVString& field) {
  // Scans the CURRENCY records in order. The first record whose matchField equals value decides
  // the result, even when it lacks field, which then gives empty.
  for (const NVProperty& record : GetLC("CURRENCY")) {
    auto it = record.find(matchField);
    if (it == record.end() || it->second != value) continue;
    auto result = record.find(field);
    return result == record.end() ? NVString() : result->second;
  }
  return {};
}

NVString TSysProperty::CcyNbrToCod(const NVString& nbr) { return CurrencyField("CCYNBR", nbr, "CCYDGTCOD"); }
NVString TSysProperty::CcyCodToNbr(const NVString& cod) { return CurrencyField("CCYDGTCOD", cod, "CCYNBR"); }
NVString TSysProperty::GetCcyName(const NVString& cod) { return CurrencyField("CCYDGTCOD", cod, "CCYENG"); }
NVString TSysProperty::GetCcyChineseName(const NVString& cod) { return CurrencyField("CCYDGTCOD", cod, "CCYNAM"); }

// ---- loading ----

NVString TSysProperty::FilePath(const NVString& file) const {
  // Absolute paths pass through unchanged. Otherwise the base directory and name are joined with
  // one slash: "/opt/nv" and "city.ini" give "/opt/nv/city.ini", a base ending in '/' gets no
  // extra slash, and an empty base leaves the name relative.
  if (!file.empty() && file.front() == '/') return file;
  if (baseDir_.empty() || baseDir_.back() == '/') return baseDir_ + file;
  return baseDir_ + "/" + file;
}

void TSysProperty::LoadEncryptStream(const NVString& file, NVString& text) {
  // Missing crypt services and a failed load both raise NVFR040. The same rule holds for the three
  // loaders below.
  if (!crypt_ || !crypt_->LoadEncryptStream(FilePath(file), text)) throw TException("NVFR040");
}

void TSysProperty::LoadEncryptIni(const NVString& file, TIni& table) {
  if (!crypt_ || !crypt_->LoadEncryptIni(FilePath(file), table)) throw TException("NVFR040");
}

void TSysProperty::LoadEncryptIniPlus(const NVString& file, TIniPlus& table) {
  if (!crypt_ || !crypt_->LoadEncryptIniPlus(FilePath(file), table)) throw TException("NVFR040");
}

void TSysProperty::LoadEncryptProp(const NVString& file, NVProperty& record) {
  if (!crypt_ || !crypt_->LoadEncryptProp(FilePath(file), record)) throw TException("NVFR040");
}

void TSysProperty::LoadDataDef(NVString& text) { LoadEncryptStream("datadef.ini", text); }

// Each file is deciphered and parsed, and its text then replaces the store entry under its key.
// The first file that fails throws NVFR040 and stops the rest, and tables stored before it stay
// stored.
void TSysProperty::LoadWithKey() {
  struct IniFile {
    const char* file;
    // key refers to one of the namespace-scope constants, which live for the whole program.
    const NVString& key;
  };
  const IniFile iniFiles[] = {
      {"city.ini", kCity}, {"newcity.ini", kNewCity}, {"sysparam.ini", kSysParam}, {"financefmt.ini", kFinanceFmt}};
  const IniFile plusFiles[] = {
      {"repcontent.ini", kRepContent}, {"repdescript.ini", kRepDescript}, {"international.ini", kLC}};
  // The kind of table decides the text form: TIni files go through SetTable and TIniPlus files
  // through SetRecordSetTable.
  for (const IniFile& f : iniFiles) {
    TIni table;
    LoadEncryptIni(f.file, table);
    store_.SetTable(f.key, table.ToString());
  }
  for (const IniFile& f : plusFiles) {
    TIniPlus table;
    LoadEncryptIniPlus(f.file, table);
    store_.SetRecordSetTable(f.key, table.ToStream());
  }
}
