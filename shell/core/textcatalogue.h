#pragma once
// The shell's road to the resource catalogue: message composition, interface-text translation
// and the current character set. When the catalogue cannot answer (no resource databases), a
// message request is shown as it stands and the character set is the default 936, so that the
// shell still shows every error and builds its menu.
#include <string>
#include <string_view>

std::string CatalogueMessage(const std::string& request, bool showCode);
std::string CatalogueTranslate(const std::string& text);
// The text converted to Big5 under character set 950, else unchanged.
std::string CatalogueForCharset(const std::string& text);
// The catalogue's GB->Big5 and Big5->GB conversions (the input unchanged without the tables).
std::string CatalogueGbToBig5(std::string_view text);
std::string CatalogueBig5ToGb(std::string_view text);
int CatalogueCharset();
// Lets the catalogue read the client root directory and the application name from the host
// (start-up, once the host context is bound).
void CatalogueUseHost();
// Releases the catalogue's cached tables (shutdown).
void CatalogueRelease();
