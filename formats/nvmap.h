#pragma once
// NVMap and NVVector: the library's container templates.
//
// NVMap orders its keys by plain byte-wise comparison (std::string compares as unsigned char:
// case-sensitive, a shorter prefix first), so iteration and every text written from a map follow
// key order, never insertion order. It is a standard ordered map: operator[] inserts a missing
// key with an empty value; use find/contains to test or read without inserting. The transparent
// comparator lets lookups take a std::string_view without building a key.
#include <functional>
#include <map>
#include <vector>

#include "formats/nvstring.h"

template <class V>
using NVMap = std::map<NVString, V, std::less<>>;

template <class T>
using NVVector = std::vector<T>;
