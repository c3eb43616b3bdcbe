#pragma once
// The interface language the user chose (the registry value Language that the module's
// catalogue reads too) and Qt's own texts in it: the buttons of Qt's dialogs ("OK", "Cancel",
// "Yes") read as the rest of the interface does.
#include <QString>

class QCoreApplication;

// "zh_CN" (简体中文, the default), "zh_TW" (繁體中文) or "en" (English), from the Language value
// under [SOFTWARE\ZVK\<application>\Application] of the registry file
// ($NELVAR_REGISTRY_FILE, else $XDG_CONFIG_HOME/ZVK/registry.ini).
QString InterfaceLocale(const QString& application = QStringLiteral("Nelvar"));

// Installs Qt's translation of its own texts for `locale`; false when there is none to install
// (English needs none).
bool InstallQtTranslation(QCoreApplication& app, const QString& locale);
