#pragma once
// TSysProperty: read access to the client's parameter tables held by the host context's
// parameter store (TParamStore), and the conversions of codes to display texts and back.
// It holds no table itself. Store failures raise TException with the store's error text.
//
// Tables (store keys): SYS:PROP:SYSPARAM, SYS:PROP:NEWHOSTPARAM (+ copy SYS:PROP:HOSTPARAM),
// SYS:PROP:CITY, SYS:PROP:NEWCITY, SYS:PROP:FINANCEFMT (TIni); SYS:PROP:REPCONTENT,
// SYS:PROP:REPDESCRIPT, SYS:PROP:LC (TIniPlus); SYS:PROP:HOSTEXPAND (sections).
// City tables (city.ini / newcity.ini): section PROVINCE maps province codes to names, section
// CITY maps city codes to names, and a section named after each province code lists that
// province's cities (code=name). See docs/params.md.
#include <memory>

#include "formats/nvproperty.h"
#include "formats/tini.h"
#include "formats/tiniplus.h"

class TNVCrypt;
class TParamStore;
class TProperties;

class TSysProperty {
 public:
  // The store used by start-up: the host context binding; the client's base directory is read
  // from SYS:LOCALFILE:ROOTDIR. crypt (may be null) reads the encrypted parameter files.
  TSysProperty(NVString appName, TNVCrypt* crypt);
  // A property store over any parameter store; baseDir is where LoadWithKey finds the files.
  TSysProperty(TParamStore& store, TNVCrypt* crypt, NVString baseDir);
  virtual ~TSysProperty();
  TSysProperty(const TSysProperty&) = delete;
  TSysProperty& operator=(const TSysProperty&) = delete;

  const NVString& BaseDir() const { return baseDir_; }

  // ---- whole tables ----
  void SetCity(const TIni& table);
  void GetCity(TIni& table);
  void SetNewCity(const TIni& table);
  void GetNewCity(TIni& table);
  void SetSysParam(const TIni& table);
  void GetSysParam(TIni& table);
  void SetFinanceFmt(const TIni& table);
  void GetFinanceFmt(TIni& table);
  void SetRepContent(const TIniPlus& table);
  void GetRepContent(TIniPlus& table);
  void SetRepDescript(const TIniPlus& table);
  void GetRepDescript(TIniPlus& table);
  void SetLC(const TIniPlus& table);
  void GetLC(TIniPlus& table);
  // Stores the table under SYS:PROP:NEWHOSTPARAM and SYS:PROP:HOSTPARAM.
  void SetNewHostParam(const TIni& table);
  void GetNewHostParam(TIni& table);
  void GetHostParam(TIni& table);  // SYS:PROP:HOSTPARAM

  // ---- sections and values ----
  NVProperty GetSysParam(const NVString& section);
  NVProperty GetHostParam(const NVString& section);  // of SYS:PROP:NEWHOSTPARAM
  void GetNewHostParam(const NVString& section, NVProperty& record);
  // The same sections as key=value pairs in a property map.
  void GetSysParamEx(const NVString& section, TProperties& props);
  void GetHostParamEx(const NVString& section, TProperties& props);
  NVString GetSysParamByKey(const NVString& section, const NVString& key);
  NVString GetHostParamByKey(const NVString& section, const NVString& key);
  NVString GetNewHostParamByKey(const NVString& section, const NVString& key);
  NVString GetSysParamByValue(const NVString& section, const NVString& value);
  NVString GetHostParamByValue(const NVString& section, const NVString& value);
  NVString GetNewHostParamByValue(const NVString& section, const NVString& value);
  NVString GetValue(const NVString& section, const NVString& key);  // SYSPARAM
  NVString GetKey(const NVString& section, const NVString& value);  // SYSPARAM
  NVPropertyVector GetLC(const NVString& section);
  NVProperty GetHostExpand(const NVString& section);
  int GetMaxPackageOpr();
  int GetMaxPackageAuth();
  int GetCertRenewDays();
  int GetAttachMaxNum(const NVString& kind);
  NVString GetFilter(const NVString& kind);
  // Section EMERGENCY, key kind; fallback when the key is absent or empty.
  NVString GetEmergency(const NVString& kind, const NVString& fallback = NVString());
  // Section LINKER (NVHOME, DEMO, FAQ, SERVICE); the sandbox bank's addresses when unset.
  NVString GetLinker(const NVString& name);

  // ---- code to text (empty when absent) and back (empty when none) ----
  NVString GetC_CcyNbr(const NVString& code);  // "10" text when the number has no entry
  NVString GetCcyNbr(const NVString& text);
  NVString GetC_BbkNbr(const NVString& code);
  NVString GetBbkNbr(const NVString& text);
  NVString GetC_AccItm(const NVString& code);
  NVString GetC_AgcTyp(const NVString& code);
  NVString GetAgcTyp(const NVString& text);
  NVString GetC_AgpTyp(const NVString& code);
  NVString GetAgpTyp(const NVString& text);
  NVString GetC_BusCod(const NVString& code);
  NVString GetBusCod(const NVString& text);
  NVString GetC_StlChn(const NVString& code);
  NVString GetStlChn(const NVString& text);
  NVString GetC_ReqSts(const NVString& code);
  NVString GetC_RtnFlg(const NVString& code);
  NVString GetC_OprChn(const NVString& code);
  NVString GetC_OprCod(const NVString& code);
  NVString GetC_OrdSta(const NVString& code);
  NVString GetC_OrdSts(const NVString& code);
  NVString GetC_AvlTyp(const NVString& code);
  NVString GetC_DrfTim(const NVString& code);
  NVString GetBusCtr(const NVString& code);  // NCBUSCTL.CTLDTA
  NVString GetC_CorPst(const NVString& code);
  NVString GetCorPst(const NVString& text);
  NVString GetC_CtfTyp(const NVString& code);
  NVString GetCtfTyp(const NVString& text);
  NVString GetC_CtnCod(const NVString& code);
  NVString GetCtnCod(const NVString& text);
  NVString GetC_UsrTyp(const NVString& code);
  NVString GetC_UsrSts(const NVString& code);
  NVString GetC_IntCod(const NVString& code);
  NVString GetC_IntTyp(const NVString& code);
  NVString GetC_StsCod(const NVString& code);
  NVString GetC_SalTyp(const NVString& code);
  NVString GetSalTyp(const NVString& text);
  NVString GetCcyIco(const NVString& code);
  NVString GetCcyUnt(const NVString& code);  // "元" when no unit is configured

  // ---- provinces and cities ----
  // Provinces: SYS:PROP:NEWHOSTPARAM SYPVCLST when it has the entry, else SYSPARAM PBPVCCOD.
  NVString GetC_ApvCod(const NVString& code);
  NVString GetApvCod(const NVString& name);
  NVProperty GetProvince();                       // code to name, every province
  NVString GetShortApvCod(const NVString& code);  // SYSPARAM PBSHTPVCCOD
  // Cities: SYS:PROP:NEWCITY when it knows the city, else SYS:PROP:CITY.
  NVString GetC_CtyCod(const NVString& code);
  NVString GetCtyCod(const NVString& name);
  // The code of a city given by its full or its short name ("北京" finds "北京市").
  NVString GetShortCtyCod(const NVString& name);
  // The cities of a province (code to name). A municipality is a province of its own: asked by
  // its name (full or short), it lists itself.
  NVProperty GetCities(const NVString& province);
  NVString GetCityName(const NVString& code);
  NVString GetCityKey(const NVString& name);
  NVString GetNewCityName(const NVString& code);  // SYS:PROP:NEWCITY only
  NVString GetNewCityKey(const NVString& name);
  // The four municipalities; the short form drops the trailing "市".
  static bool IsMunicipality(const NVString& name);
  static NVString ShortCityName(const NVString& name);

  // ---- currencies (SYS:PROP:LC, section CURRENCY; first matching record; empty when none) ----
  NVString CcyNbrToCod(const NVString& nbr);
  NVString CcyCodToNbr(const NVString& cod);
  NVString GetCcyName(const NVString& cod);
  NVString GetCcyChineseName(const NVString& cod);

  // ---- loading from the encrypted parameter files in BaseDir() ----
  // Reads the seven files and stores each under its key; "NVFR040" when one cannot be read.
  void LoadWithKey();
  void LoadEncryptIni(const NVString& file, TIni& table);
  void LoadEncryptIniPlus(const NVString& file, TIniPlus& table);
  void LoadEncryptProp(const NVString& file, NVProperty& record);
  void LoadEncryptStream(const NVString& file, NVString& text);
  void LoadDataDef(NVString& text);  // "datadef.ini"
  void LoadBaseProp() {}

  // A number read from a table: "0x"/"0X" and at least one more character is hexadecimal,
  // anything else a signed decimal by its leading digits (0 when there are none).
  static int ParseNumber(const NVString& text);

 private:
  NVString TableText(const NVString& key);
  NVString Lookup(const NVString& table, const NVString& section, const NVString& code);
  NVString Reverse(const NVString& table, const NVString& section, const NVString& text);
  NVProperty Section(const NVString& table, const NVString& section);
  NVString CurrencyField(const NVString& matchField, const NVString& value, const NVString& field);
  NVString CityLookup(const NVString& section, const NVString& code);
  NVString CityReverse(const NVString& section, const NVString& name);
  NVString FilePath(const NVString& file) const;

  std::unique_ptr<TParamStore> ownStore_;
  TParamStore& store_;
  TNVCrypt* crypt_;
  NVString baseDir_;
};
