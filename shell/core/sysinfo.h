#pragma once
// TSysInfo: the host context information facade, published as _g_SysInfo. Its groups name the
// host keys; every accessor reads the host context at each call (nothing is cached) and raises
// TException with the host's error text when the read fails. A "first character" accessor gives
// '\0' for an empty text.
#include <string>

#include "formats/nvproperty.h"

class TBaseInfo {
 public:
  std::string AppName() const;  // SYS:BASE:APPNAM
  int SimulateTab() const;      // SYS:BASE:SIMULATETAB
  long long Align() const;      // SYS:BASE:ALIGN
};

class TUserInfo {
 public:
  std::string ICNo() const;         // SYS:USER:ICNO
  std::string Cert() const;         // SYS:USER:CERT
  std::string VerInf() const;       // SYS:USER:VERINF
  bool HasVerInf() const noexcept;  // key test of SYS:USER:VERINF
  int CertLogin() const;            // SYS:USER:CERTLOGIN, 1 = logged in by certificate
  char AdmType() const;             // SYS:USER:ADMTYPE, first character
  long long Status() const;         // SYS:USER:STATUS
  NVPropertyVector VPAuty() const;  // SYS:USER:VPAUTY: BUSCOD, OPRSTP, BUSMOD, MODALS, ...
};

class TCorpInfo {
 public:
  std::string RelNbr() const;     // SYS:CORP:RELNBR
  std::string GrpRelNbr() const;  // SYS:CORP:GRPRELNBR
  NVProperty PropCorps() const;   // SYS:CORP:PROPCORPS
  char CorpType() const;          // SYS:CORP:CORPTYPE, first character
};

class TLocalFileInfo {
 public:
  std::string RootDir() const;     // SYS:LOCALFILE:ROOTDIR
  std::string DataDir() const;     // SYS:LOCALFILE:DATADIR
  std::string SysDataDir() const;  // SYS:LOCALFILE:SYSDATADIR
  std::string AbsSysDir() const;   // SYS:LOCALFILE:ABSSYSDIR
  std::string ImgDir() const;      // SYS:LOCALFILE:IMGDIR
  std::string PropDir() const;     // SYS:LOCALFILE:PROPDIR
  std::string CsHelp() const;      // SYS:LOCALFILE:CSHELP
};

class TSysInfo {
 public:
  TBaseInfo Base;
  TUserInfo User;
  TCorpInfo Corp;
  TLocalFileInfo LocalFile;
};
