/*
 * Turns cell text into canonical forms: amounts into plain signed decimals, spreadsheet-stored
 * numbers into exponent-free decimal text, and dates into eight-digit year-month-day text.
 * ReadAmount checks thousands grouping and the precision limits from cellvalue.h.
 * SpreadsheetNumber normalises a mantissa and exponent and rounds to kSpreadsheetDigits
 * significant digits. SerialDate feeds that result through the day-count helpers to map 1900- or
 * 1904-system serials to dates. Every date passes IsCalendarDate or a day-count conversion before
 * DateText formats it.
 */
#include "cellvalue.h"

#include <charconv>

namespace nvfiles {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string WithoutLeadingZeros(const std::string& digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? "0" : digits.substr(first);
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long DaysFromCivil(long y, unsigned m, unsigned d) {
  // Shifts January and February to the end of the previous year. The epoch shows the steps: y
  // becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4*146097+135080-719468 gives 0.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

void CivilFromDays(long z, long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

// Writes fixed-width digits from right to left, zero-padding the year to four digits (year 12
// becomes "0012"). Callers keep the year within 1 to 9999.
std::string DateText(long y, unsigned m, unsigned d) {
  char text[16];
  auto put = [&](int at, long value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10) text[at + i] = static_cast<char>('0' + value % 10);
  };
  put(0, y, 4);
  put(4, m, 2);
  put(6, d, 2);
  return std::string(text, 8);
}

// from_chars leaves value at 0 for empty or non-digit input; callers pass only digit runs.
int Number(std::string_view digits) {
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

}  // namespace

bool IsCalendarDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Century years are leap only when divisible by 400: 2000 is leap, 1900 is not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

AmountRead ReadAmount(std::string_view text, std::string& plain) {
  plain.clear();
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string whole;
  std::size_t run = 0;  // digits since the last comma
  bool grouped = false;
  for (; i < text.size() && (IsDigit(text[i]) || text[i] == ','); ++i) {
    if (IsDigit(text[i])) {
      whole.push_back(text[i]);
      ++run;
      continue;
    }
    // The first group holds one to three digits and no leading zero ("0,123" is a decimal
    // comma, not a thousand); every later group exactly three.
    const bool firstGroup = !grouped;
    // For example, "12,345" passes, while "0,123" and "1234,567" are rejected.
    if (firstGroup ? (run < 1 || run > 3 || whole[0] == '0') : run != 3) return AmountRead::NotAmount;
    grouped = true;
    run = 0;
  }
  // Rejects a trailing comma or a short last group, such as "1,23".
  if (grouped && run != 3) return AmountRead::NotAmount;
  std::string fraction;
  const bool point = i < text.size() && text[i] == '.';
  if (point) {
    for (++i; i < text.size() && IsDigit(text[i]); ++i) fraction.push_back(text[i]);
    if (fraction.empty()) return AmountRead::NotAmount;
  }
  // A bare fraction like ".5" is allowed and becomes "0.5"; a lone sign or empty text is refused.
  if (i != text.size() || (whole.empty() && !point)) return AmountRead::NotAmount;
  // After this, trailing fraction zeros beyond kAmountDecimals are dropped, so only significant
  // extra digits count as too precise.
  whole = WithoutLeadingZeros(whole);
  while (fraction.size() > static_cast<std::size_t>(kAmountDecimals) && fraction.back() == '0') fraction.pop_back();
  if (fraction.size() > static_cast<std::size_t>(kAmountDecimals) ||
      whole.size() > static_cast<std::size_t>(kAmountIntegerDigits))
    return AmountRead::TooPrecise;
  // Keeps "-0.00" from producing a minus sign: it becomes "0.00".
  const bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
  if (negative && !zero) plain.push_back('-');
  plain += whole;
  if (point) plain += "." + fraction;
  return AmountRead::Ok;
}

bool SpreadsheetNumber(std::string_view stored, std::string& plain) {
  std::size_t i = 0;
  bool negative = false;
  if (i < stored.size() && (stored[i] == '+' || stored[i] == '-')) negative = stored[i++] == '-';
  std::string digits;
  long point = 0;  // the value is 0.<digits> times ten to the power `point`
  bool seenPoint = false;
  for (; i < stored.size(); ++i) {
    if (IsDigit(stored[i])) {
      digits.push_back(stored[i]);
      if (!seenPoint) ++point;
    } else if (stored[i] == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
  }
  if (digits.empty()) return false;
  if (i < stored.size() && (stored[i] == 'e' || stored[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < stored.size() && (stored[i] == '+' || stored[i] == '-')) negativeExponent = stored[i++] == '-';
    long exponent = 0;
    const std::size_t start = i;
    for (; i < stored.size() && IsDigit(stored[i]); ++i) {
      exponent = exponent * 10 + (stored[i] - '0');
      // Caps the exponent so that large exponents cannot overflow point.
      if (exponent > 100000) return false;
    }
    if (i == start) return false;
    point += negativeExponent ? -exponent : exponent;
  }
  if (i != stored.size()) return false;
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    plain = "0";
    return true;
  }
  digits.erase(0, first);
  // Each leading zero dropped lowers the decimal exponent: "0.0012" gives digits "00012" and point
  // 1, which becomes "12" and -2.
  point -= static_cast<long>(first);
  if (point > 400 || point < -400) return false;  // beyond any number a spreadsheet holds
  if (digits.size() > static_cast<std::size_t>(kSpreadsheetDigits)) {
    // Rounds half up on the first dropped digit. A run of nines carries leftwards; when every kept
    // digit was nine, the result becomes 1 followed by zeros, one place higher.
    const bool up = digits[kSpreadsheetDigits] >= '5';
    digits.resize(kSpreadsheetDigits);
    int k = kSpreadsheetDigits - 1;
    for (; up && k >= 0 && digits[k] == '9'; --k) digits[k] = '0';
    if (up && k < 0) {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++point;
    } else if (up) {
      ++digits[k];
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const long count = static_cast<long>(digits.size());
  std::string text;
  // Three layouts: point -2 gives "0.0012"; digits "125" with point 3 gives "125"; point 1 gives
  // "1.25".
  if (point <= 0) {
    text = "0." + std::string(-point, '0') + digits;
  } else if (point >= count) {
    text = digits + std::string(point - count, '0');
  } else {
    text = digits.substr(0, point) + "." + digits.substr(point);
  }
  plain = negative ? "-" + text : text;
  return true;
}

bool ReadDate(std::string_view text, std::string& yyyymmdd) {
  int year = 0, month = 0, day = 0;
  const bool allDigits = text.find_first_not_of("0123456789") == std::string_view::npos;
  if (text.size() == 8 && allDigits) {
    year = Number(text.substr(0, 4));
    month = Number(text.substr(4, 2));
    day = Number(text.substr(6, 2));
  } else {
    if (text.size() < 8 || !IsDigit(text[0]) || !IsDigit(text[1]) || !IsDigit(text[2]) || !IsDigit(text[3]))
      return false;
    const char separator = text[4];
    if (separator != '-' && separator != '/' && separator != '.') return false;
    const std::size_t second = text.find(separator, 5);
    if (second == std::string_view::npos) return false;
    const std::string_view monthText = text.substr(5, second - 5);
    const std::string_view dayText = text.substr(second + 1);
    auto isPart = [](std::string_view part) {
      return !part.empty() && part.size() <= 2 && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!isPart(monthText) || !isPart(dayText)) return false;
    year = Number(text.substr(0, 4));
    month = Number(monthText);
    day = Number(dayText);
  }
  if (!IsCalendarDate(year, month, day)) return false;
  yyyymmdd = DateText(year, month, day);
  return true;
}

bool SerialDate(std::string_view stored, bool date1904, std::string& yyyymmdd) {
  std::string plain;
  // Negative serials have no date.
  if (!SpreadsheetNumber(stored, plain) || plain.starts_with('-')) return false;
  // The fraction, which holds the time of day, is dropped. The seven-digit limit keeps Number
  // within int.
  const std::string whole = plain.substr(0, plain.find('.'));
  if (whole.size() > 7) return false;
  const long serial = Number(whole);
  long days = 0;
  if (date1904) {
    // In the 1904 system, serial 0 is the first day of 1904.
    days = DaysFromCivil(1904, 1, 1) + serial;
  } else {
    // The 1900 system counts a 29 February 1900 that never was: serial 60.
    if (serial < 1 || serial == 60) return false;
    // Serials below 60 count from the last day of 1899 and later ones from a day earlier, which
    // skips the phantom day.
    days = DaysFromCivil(1899, 12, serial < 60 ? 31 : 30) + serial;
  }
  long year = 0;
  unsigned month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  if (year > 9999) return false;
  yyyymmdd = DateText(year, month, day);
  return true;
}

}  // namespace nvfiles
