#pragma once
// The two detail pages of the business list windows, prepared from the bank's answers:
// "交易明细" (the business as submitted, NTFCTINF, one template per business type) and
// "业务流程" (the processing steps, NTQBSHST, one inline template repeated per step).
#include <functional>
#include <string>
#include <string_view>

#include "formats/nviniplus.h"
#include "formats/nvproperty.h"

class TSysProperty;

namespace factoring {

struct TBusinessDetailType {
  const char* entTyp;        // ENTTYP of the business
  const char* section;       // its answer section of NTFCTINF
  const char* templateFile;  // _formatfile of its page
  bool exportSide;           // shown by the export list window (else by the import list window)
};

inline constexpr const char* kDetailCode = "NTFCTINF";
inline constexpr const char* kDetailInput = "NTFCTINFX";
// The invoice or change rows of the business, as submitted.
inline constexpr const char* kDetailRows = "NTFCTIVCZ";
inline constexpr const char* kFlowCode = "NTQBSHST";
inline constexpr const char* kFlowInput = "NTQBSHSTX";
inline constexpr const char* kFlowOutput = "NTQBSHSTZ";

// The type of ENTTYP for one side; null when the side does not show that type.
const TBusinessDetailType* FindBusinessDetailType(std::string_view entTyp, bool exportSide);

// The detail page record from the NTFCTINF answer: the type's answer record with the display
// fields, the type's own display fields and _formatfile; `rows` gets the business's rows with
// their display fields (the template may list them in a repeated block). False (and nothing
// set) when the side does not show the type or the answer has no record for it.
bool PrepareBusinessDetail(std::string_view entTyp, bool exportSide, const NVIniPlus& answer, TSysProperty& props,
                           NVProperty& record, NVPropertyVector& rows);

// What the flow page needs of its surroundings.
struct TFlowContext {
  int charset = 936;
  // The message request rule of the host services (437: step texts may carry message codes).
  std::function<std::string(const std::string&)> composeMessage;
  // An interface text in the current character set (the two bank-user texts).
  std::function<std::string(const std::string&)> translate;
  // SYS:CORP:PROPCORPS: the user-relation texts USRREL_<code>.
  NVProperty corporation;
};

// The flow page: `steps` (the NTQBSHSTZ records) get their display fields, and `record` the
// inline template under _format.
void PrepareBusinessFlow(NVPropertyVector& steps, TSysProperty& props, const TFlowContext& context, NVProperty& record);

// The flow page's template: one block per step, field labels from the catalogue.
extern const char* const kFlowTemplate;

}  // namespace factoring
