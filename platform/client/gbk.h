#pragma once
// The one conversion between the GBK byte strings that cross library boundaries and the
// QStrings the client's widgets show. Bytes that GBK cannot decode become U+FFFD on the way
// in; characters GBK cannot hold become '?' on the way out.
#include <QString>
#include <string>
#include <string_view>

namespace gbk {

QString ToQString(std::string_view bytes);
std::string FromQString(const QString& text);
// Big5 (code page 950) bytes, as the catalogue holds its traditional Chinese texts.
QString Big5ToQString(std::string_view bytes);

}  // namespace gbk
