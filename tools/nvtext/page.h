#pragma once
// nvtext page: composes a page from a template file and a record set through the module's HTML
// page service, for people who write templates.
#include <string>

// Input: a record-set text whose section RECORD holds the page record (its first record) and
// whose section LINES holds the sub-records of the repeated blocks. Output: the page as the
// client writes it for `codePage`, with its character-set declaration. Catalogue texts come from
// the resource databases of the common application-data folder; without them a {CODE} shows its
// code and `warning` says so. False with `error` when the page cannot be made (NVMF055).
bool ComposeTemplatePage(const std::string& templatePath, int codePage, const std::string& recordSet, std::string& page,
                         std::string& warning, std::string& error);
