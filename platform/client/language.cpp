/*
 * Reads the chosen interface language from an INI-style registry file, maps it to one of three
 * locale names, and sets Qt's default locale and translation from it. The file is read again on
 * every lookup, and the first matching line wins.
 */
#include "language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTextStream>
#include <QTranslator>

namespace {

QString RegistryFile() {
  QString file = qEnvironmentVariable("NELVAR_REGISTRY_FILE");
  if (!file.isEmpty()) return file;
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + "/.config");
  return config + "/ZVK/registry.ini";
}

// The value `name` of section `section` (names compared without case), or "".
QString RegistryValue(const QString& section, const QString& name) {
  QFile file(RegistryFile());
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
  QTextStream lines(&file);
  bool inSection = false;
  while (!lines.atEnd()) {
    QString line = lines.readLine().trimmed();
    // Blank lines and lines starting with ';' or '#' are skipped as comments.
    if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
    if (line.startsWith('[') && line.endsWith(']')) {
      // Each section header decides anew whether the following lines belong to `section`; names
      // before any header never match.
      inSection = line.mid(1, line.size() - 2).compare(section, Qt::CaseInsensitive) == 0;
      continue;
    }
    // equals > 0 rejects lines without '=' or with an empty name; the value is everything after
    // the first '=', so "a=b=c" gives "b=c".
    qsizetype equals = line.indexOf('=');
    if (inSection && equals > 0 && line.left(equals).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
      return line.mid(equals + 1).trimmed();
    }
  }
  return QString();
}

}  // namespace

QString InterfaceLocale(const QString& application) {
  QString language =
      RegistryValue(QStringLiteral("SOFTWARE\\ZVK\\%1\\Application").arg(application), QStringLiteral("Language"));
  if (language == QStringLiteral("繁體中文") || language.compare(QLatin1String("zh_TW"), Qt::CaseInsensitive) == 0) {
    return QStringLiteral("zh_TW");
  }
  if (language.compare(QLatin1String("English"), Qt::CaseInsensitive) == 0 ||
      language.compare(QLatin1String("en_US"), Qt::CaseInsensitive) == 0) {
    return QStringLiteral("en");
  }
  // Anything else, including a missing file or value, falls through to zh_CN.
  return QStringLiteral("zh_CN");
}

bool InstallQtTranslation(QCoreApplication& app, const QString& locale) {
  QLocale::setDefault(QLocale(locale));
  // The default locale is set before this return, so English still gets QLocale("en") formatting.
  if (locale == QLatin1String("en")) return false;
  auto* translator = new QTranslator(&app);
  if (!translator->load(QStringLiteral("qtbase_") + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    // Deleted on a failed load, so no unused translator stays parented to the application.
    delete translator;
    return false;
  }
  app.installTranslator(translator);
  return true;
}
