#pragma once
// NVString: a byte string holding GBK text. Every field name and value of the module is one.
// It is never assumed to be UTF-8; every byte, NUL included, is kept.
#include <string>
#include <vector>

using NVString = std::string;
using NVStringVector = std::vector<NVString>;
