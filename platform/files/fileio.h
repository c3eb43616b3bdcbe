#pragma once
// Whole files in and out. Paths are native (UTF-8).
#include <string>
#include <string_view>

namespace nvfiles {

// The whole file; false with the system's reason when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

// Replaces the file by way of a new file beside it, renamed over it once completely written:
// a failure leaves the old file as it was. False with the system's reason.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace nvfiles
