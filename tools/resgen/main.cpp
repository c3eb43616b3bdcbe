// kx_resgen: makes the client's system data from the sources in the repository.
//   kx_resgen databases <sources dir> <SysData dir>
//   kx_resgen tables <SysData dir> <mapping dir> <OpenCC data dir>
#include <cstdio>
#include <exception>
#include <string>

#include "codetables.h"
#include "resourcedb.h"

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "databases" && argc == 4) {
      BuildResourceDatabases(argv[2], argv[3]);
      return 0;
    }
    if (command == "tables" && argc == 5) {
      BuildCodeTables({argv[2], argv[3], argv[4]});
      return 0;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kx_resgen: %s\n", error.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: kx_resgen databases <sources> <sysdata>\n"
               "       kx_resgen tables <sysdata> <mapping dir> <opencc data dir>\n");
  return 2;
}
