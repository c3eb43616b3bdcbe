#pragma once
// NVIniAncestor: section name to a payload, sections in byte-wise name order. Base of NVIni
// (one record per section) and NVIniPlus (a list of records per section).
#include "formats/nvmap.h"

template <class Payload>
class NVIniAncestor : public NVMap<Payload> {
  using Base = NVMap<Payload>;

 public:
  using Base::Base;
  NVIniAncestor() = default;
  NVIniAncestor(const NVIniAncestor&) = default;
  NVIniAncestor(NVIniAncestor&&) noexcept = default;
  NVIniAncestor& operator=(const NVIniAncestor&) = default;
  NVIniAncestor& operator=(NVIniAncestor&&) noexcept = default;
  virtual ~NVIniAncestor() = default;
};
