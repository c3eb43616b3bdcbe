#pragma once
// The page service of a window of the module: templates from <client root>/Template/, page files
// in <user data folder>/Pages/, texts from the resource catalogue in the current character set,
// and the print library's page setup.
#include <memory>

#include "factoring/common/pages/thtmlpageservice.h"

std::unique_ptr<THtmlPageService> MakeModulePageService();
