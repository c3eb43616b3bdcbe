// nvfiles-xlsreader: the file tool's .xls reader program. libnvfiles.so starts it afresh for
// every .xls import, with an empty environment, the workbook (a memory file) as its standard
// input, and reads the cells it writes on its standard output (xlscells.h). FreeXL reads out of
// bounds on some malformed workbooks; here it can reach nothing but the workbook.
#include <unistd.h>

#include "xlscells.h"

int main() { return nvfiles::WriteXlsCells("/proc/self/fd/0", STDOUT_FILENO) ? 0 : 1; }
