#pragma once
// Where the client's files are: its binaries and libraries, its root directory, the common
// application-data folder with the resource databases, and the user's data folder.
#include <string>

struct Installation {
  std::string binDir;       // the directory of nelvar-client
  std::string libDir;       // libraries and modules ($KX_LIB_DIR, else <bin>/../lib)
  std::string rootDir;      // SYS:LOCALFILE:ROOTDIR ($NELVAR_CLIENT_ROOT, else <bin>/../client), ends in '/'
  std::string sysDataDir;   // <common app data>/ZVK/Nelvar/SysData/
  std::string userDataDir;  // $XDG_DATA_HOME/ZVK/Nelvar/ (else ~/.local/share/...), ends in '/'
};

// Resolves the folders for a client whose executable lives in `binDir`.
Installation ResolveInstallation(const std::string& binDir);

// The common application-data folder: $NELVAR_COMMON_APPDATA, else the first of the entries of
// $XDG_DATA_DIRS, <binDir>/../share and /usr/local/share that holds ZVK/Nelvar/SysData, else
// the first entry of $XDG_DATA_DIRS, else /usr/local/share.
std::string CommonAppDataDir(const std::string& binDir = "");
