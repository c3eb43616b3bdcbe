#pragma once
// The bank's answers behind the pages: a notice by its business number, a business's detail
// (NTFCTINF) and its processing steps (NTQBSHST), fetched through the factoring services' host
// and prepared for their templates (noticepreparation.h, businesspages.h).
#include <string_view>

#include "factoring/common/services/businesspages.h"
#include "factoring/common/services/noticepreparation.h"
#include "formats/nvproperty.h"

namespace factoring {

class TFactoringServices;

enum class NoticeAnswer {
  Ready,    // record (and lines) prepared
  NoLines,  // a list type without lines: its no-data message has been shown; the record holds
            // the notice number and zero totals
  Failed,   // the bank refused (its text has been shown) or answered nothing; record empty
};

// The notice of `type` numbered `trxNbr`: NTFCTNFGX with TRXNBR, answered in the section named
// after the transaction code with "Z" appended.
NoticeAnswer QueryNotice(TFactoringServices& services, const TNoticeType& type, const NVString& trxNbr,
                         NVProperty& record, NVPropertyVector& lines);

// The detail page record and rows of the business `reqNbr` of type `entTyp` (NTFCTINF); false
// when this side does not show the type or the bank has no record of it. Bank failures raise.
bool QueryBusinessDetail(TFactoringServices& services, std::string_view entTyp, bool exportSide, const NVString& reqNbr,
                         NVProperty& record, NVPropertyVector& rows);

// The flow page of the business `reqNbr` (NTQBSHST): `steps` with their display fields and
// `record` with the page's template. Bank failures raise.
void QueryBusinessFlow(TFactoringServices& services, const NVString& reqNbr, NVPropertyVector& steps,
                       NVProperty& record);

}  // namespace factoring
