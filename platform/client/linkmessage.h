#pragma once
// The bank link reports a failure as its code and details, " ;"-separated
// ("NVBL010 ;http://127.0.0.1:8470"), for the module to compose through the message catalogue.
// The client shows some of these failures itself (the log-in dialog, the business panels), so it
// composes them from the same catalogue (<system data>/resource.cli) in the user's language.
#include <QString>
#include <string>

// The text of `failure` for the interface locale ("zh_CN", "zh_TW" or "en"), as
// "NVBL010: <text with its details>". A text that is not a link failure, or one the catalogue
// lacks, is shown as it came.
QString LinkFailureText(const std::string& failure, const std::string& sysDataDir, const QString& locale);
