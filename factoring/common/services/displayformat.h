#pragma once
// The one display formatter of the factoring windows: amounts, rates and the field classes
// that the display post-processing and the normalisation work on.
#include <string>
#include <string_view>
#include <vector>

#include "formats/nvproperty.h"

namespace displayformat {

// The field classes, in the order the post-processing visits them.
const std::vector<NVString>& AmountFields();
const std::vector<NVString>& CurrencyFields();
const std::vector<NVString>& RateFields();
// Coded field -> host parameter table (of SYS:PROP:NEWHOSTPARAM) that translates it.
const std::vector<std::pair<NVString, NVString>>& CodedFields();
bool IsAmountField(std::string_view field);

// Decimal places of a currency given by the bank's number or its three-letter code: none for
// Japanese yen ("65", "JPY"), two for every other currency.
int CurrencyDecimals(std::string_view currency);

// The currency of a record's amounts: its first currency field that has a value.
NVString RecordCurrency(const NVProperty& record);

// "1234567.5" -> "1,234,567.50" (two decimals) or "1,234,568" (yen). A text that is not an
// amount is shown as it came, so nothing the bank sent is hidden.
NVString Amount(std::string_view plain, int decimals);

// The rate format "7D5": up to seven integer digits and five decimal places, trailing zeros
// trimmed down to two places, then "%": "1.5" -> "1.50%", "0.123456" -> "0.12346%".
// A text that is not a number is shown as it came, without a sign.
NVString Rate(std::string_view plain);

// An amount as the host takes it: grouping removed ("1,234.50" -> "1234.50"). A text that is
// not an amount is returned unchanged for the bank to refuse.
NVString PlainAmount(std::string_view display);

// The code of a "code-text" display ("01-买断型" -> "01"); empty when the text has no code part.
NVString CodeOfDisplay(std::string_view display);

}  // namespace displayformat
