#pragma once
// TAmount: a money amount as a fixed-point value with four decimal places. Amounts travel as
// plain decimal texts and are added as fixed-point values; they never pass through binary
// floating point.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TAmount {
 public:
  static constexpr int kScale = 4;
  static constexpr std::int64_t kUnit = 10000;

  TAmount() = default;

  // Reads "-1234.5", "+0.25", "1,234,567.89" (grouping commas are tolerated only between
  // groups of three digits) or ".5". Surrounding blanks are ignored. Empty text, more than four
  // decimal places, stray characters and values beyond about 9e14 give nullopt.
  static std::optional<TAmount> Parse(std::string_view text);
  static TAmount FromUnits(std::int64_t units) {
    TAmount a;
    a.units_ = units;
    return a;
  }

  std::int64_t Units() const { return units_; }
  bool IsZero() const { return units_ == 0; }
  bool HasFraction() const { return units_ % kUnit != 0; }

  // Sum; nullopt on overflow.
  std::optional<TAmount> Plus(TAmount other) const;

  // The amount rounded half away from zero to `decimals` places (0 to 4), with or without
  // thousands grouping: 1234567.891 -> "1,234,567.89".
  std::string Text(int decimals, bool grouping) const;

  friend bool operator==(TAmount a, TAmount b) { return a.units_ == b.units_; }

 private:
  std::int64_t units_ = 0;
};
