/*
 * Supplies the field classes that the display post-processing and the normalisation walk. It also
 * converts between host and display text: amounts are grouped to their currency's decimals, rates
 * are rounded to five places, and amounts and coded displays are turned back. Each list is a
 * function-local static built on its first call and handed out by reference. The conversions keep
 * no state and give back their input when it does not parse.
 */
#include "factoring/common/services/displayformat.h"

#include <algorithm>
#include <string>

#include "factoring/common/services/tamount.h"

namespace displayformat {

const std::vector<NVString>& AmountFields() {
  static const std::vector<NVString> fields = {
      "CLTAMT", "OTCAMT", "FLBAMT", "EXPEOR", "EXPEVR", "EXPOEV", "BUSAMT", "REQAMT", "CLBAMT", "MAGAMT", "CZDAMT",
      "IVCAMT", "LEDAMT", "CRDAMT", "RELAMT", "TRSAMT", "DOCAMT", "ORIAMT", "PAYAMT", "OUPAMT", "LOAAMT", "LOLAMT",
      "WFLAMT", "YFLAMT", "FAGAMT", "DISAMT", "OTSAMT", "INVAMT", "IVCLON", "IVCMNY", "IVCMAX", "IVCAMY"};
  return fields;
}

const std::vector<NVString>& CurrencyFields() {
  static const std::vector<NVString> fields = {"CLBCCY", "CONCCY", "FLBCCY", "INVCCY", "IVCCCY"};
  return fields;
}

const std::vector<NVString>& RateFields() {
  static const std::vector<NVString> fields = {"CHRRAT", "COVPCT", "FHRRAT", "LONPRT"};
  return fields;
}

// Several fields share a table: TENWAY, TENFAG, FENFAG, PAYWAY and TENWAB all read NCTENWAY.
const std::vector<std::pair<NVString, NVString>>& CodedFields() {
  static const std::vector<std::pair<NVString, NVString>> fields = {
      {"TENWAY", "NCTENWAY"}, {"TENFAG", "NCTENWAY"}, {"FENFAG", "NCTENWAY"}, {"ENTTYP", "NCENTTYP"},
      {"FCTTAG", "NCFCTTAG"}, {"PAYFAG", "NCPDFFLG"}, {"LONFLG", "NCLONFLG"}, {"BLTYPE", "NCBLTTYP"},
      {"BUSTYP", "NCBFTTYP"}, {"PFDFLG", "NCPFDFLG"}, {"DIYTMS", "NCDIYTMS"}, {"CONFLG", "NCCONFLG"},
      {"DICONT", "NCDICONT"}, {"STATUS", "NCSTATUS"}, {"BRHNBR", "SYBRNNBR"}, {"PAYWAY", "NCTENWAY"},
      {"BUYCRY", "SYCNRCOD"}, {"RTNFLG", "NCRTNFLG"}, {"REQSTA", "NCREQSTA"}, {"REASON", "NCAGURSN"},
      {"STSCOD", "NCSTATUS"}, {"ITEMID", "NCAGURSN"}, {"PAYFAB", "NCPDFFLG"}, {"TENWAB", "NCTENWAY"},
      {"SELBBK", "NCBBKNBR"}, {"SELBRN", "SYBRNNBR"}, {"EXTCOL", "NCLMTSTS"}};
  return fields;
}

bool IsAmountField(std::string_view field) {
  for (const auto& name : AmountFields())
    if (name == field) return true;
  return false;
}

// Any other text, the empty one included, gets two.
int CurrencyDecimals(std::string_view currency) { return (currency == "65" || currency == "JPY") ? 0 : 2; }

NVString RecordCurrency(const NVProperty& record) {
  for (const auto& field : CurrencyFields()) {
    std::string_view value;
    // Present but empty fields are skipped: an empty CLBCCY and a CONCCY of "10" give "10".
    if (record.Lookup(field, value) && !value.empty()) return NVString(value);
  }
  return NVString();
}

NVString Amount(std::string_view plain, int decimals) {
  auto amount = TAmount::Parse(plain);
  if (!amount) return NVString(plain);
  return amount->Text(decimals, true);
}

NVString Rate(std::string_view plain) {
  std::string_view text = plain;
  while (!text.empty() && text.back() == '%') text.remove_suffix(1);
  std::size_t dot = text.find('.');
  // Without a dot the fraction is empty, and substr below takes the whole text.
  std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  for (char c : fraction)
    if (c < '0' || c > '9') return NVString(plain);
  std::string whole(text.substr(0, dot));
  // The fraction is rounded half up at the fifth place, by its sixth digit.
  std::string digits(fraction.substr(0, std::min<std::size_t>(fraction.size(), 6)));
  // A text such as ".5" has an empty integral part, which is read as 0.
  auto integral = TAmount::Parse(whole.empty() ? "0" : whole);
  if (!integral || integral->HasFraction()) return NVString(plain);
  if (whole.size() > 8) return NVString(plain);  // sign plus seven digits at most
  while (digits.size() < 6) digits.push_back('0');
  // Round the sixth decimal into the fifth.
  long long five = std::stoll(digits.substr(0, 5));
  bool negative = !whole.empty() && whole.front() == '-';
  long long wholeUnits = integral->Units() / TAmount::kUnit;
  // "0.123456": 12345 plus one for the 6 gives 12346.
  if (digits[5] >= '5') ++five;
  // A carry out of the fraction moves the whole part away from zero: "0.999995" gives "1.00%" and
  // "-2.999996" gives "-3.00%".
  if (five == 100000) {
    five = 0;
    wholeUnits += negative ? -1 : 1;
  }
  std::string fractionText = std::to_string(five);
  fractionText.insert(0, 5 - fractionText.size(), '0');
  while (fractionText.size() > 2 && fractionText.back() == '0') fractionText.pop_back();
  // A zero whole part loses its minus sign in the units, as for "-0.5", so the sign is written
  // back.
  std::string out = (negative && wholeUnits == 0) ? "-0" : std::to_string(wholeUnits);
  return out + "." + fractionText + "%";
}

NVString PlainAmount(std::string_view display) {
  auto amount = TAmount::Parse(display);
  if (!amount) return NVString(display);
  std::string text;
  for (char c : display)
    if (c != ',' && c != ' ' && c != '\t') text.push_back(c);
  if (!text.empty() && text.front() == '+') text.erase(0, 1);
  return text;
}

NVString CodeOfDisplay(std::string_view display) {
  std::size_t dash = display.find('-');
  // Only the first dash splits, so "01-A-B" gives "01"; a leading dash, as in "-5", means there is
  // no code.
  if (dash == std::string_view::npos || dash == 0) return NVString();
  return NVString(display.substr(0, dash));
}

}  // namespace displayformat
