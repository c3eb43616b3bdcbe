#pragma once
// The reader of each table file kind, chosen by kind.
#include <string>
#include <string_view>

#include "table.h"

namespace nvfiles {

// Hands every row of the file to `sink`. False with a reason when the bytes are not a file
// of the kind.
bool ReadTable(FileKind kind, std::string_view bytes, const RowSink& sink, std::string& error);

}  // namespace nvfiles
