// TProperties::LoadFromStream; a text that loads must write a text that loads to the same map.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/tproperties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TProperties props;
  if (!props.LoadFromStream(std::string_view(reinterpret_cast<const char*>(data), size))) {
    if (!props.IsEmpty()) __builtin_trap();
    return 0;
  }
  TProperties again;
  if (!again.LoadFromStream(std::string_view(props.ToString()))) __builtin_trap();
  if (again.Map() != props.Map()) __builtin_trap();
  return 0;
}
