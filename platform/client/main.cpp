// nelvar-client: the Nelvar corporate e-banking client that hosts the modules.
#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "clientapp.h"
#include "clientoptions.h"
#include "gbk.h"
#include "installation.h"
#include "language.h"
#include "scriptedrun.h"
#include "theme.h"

namespace {

int Fail(const QString& text) {
  std::cerr << "nelvar-client: " << text.toStdString() << "\n";
  return 1;
}

void PrintMenu(const std::string& gbkText, bool utf8) {
  if (!utf8) {
    std::fwrite(gbkText.data(), 1, gbkText.size(), stdout);
  } else {
    QByteArray text = gbk::ToQString(gbkText).toUtf8();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // The command line is read before Qt starts, so --help and a bad option answer without a display.
  ParsedOptions parsed = ParseClientOptions(argc, argv);
  if (!parsed.error.empty()) {
    std::cerr << "nelvar-client: " << parsed.error << "\n" << ClientUsage();
    return 2;
  }
  ClientOptions& options = parsed.options;
  options.offerRenewal = !options.Scripted();
  if (options.help) {
    std::cout << ClientUsage();
    return 0;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Nelvar"));
  QApplication::setOrganizationName(QStringLiteral("ZVK"));
  ApplyClientTheme(app);
  InstallQtTranslation(app, InterfaceLocale());

  ClientApp client(options, ResolveInstallation(QApplication::applicationDirPath().toStdString()));
  if (!client.Start()) return Fail(client.StartError());

  ScriptedRun run(client, options, stdout);
  // A scripted run answers every dialog itself; it must never wait for a person.
  if (options.Scripted() && !run.Prepare()) return 1;

  if (!options.user.empty()) {
    std::string password = options.password;
    std::string fileError;
    if (!options.passwordFile.empty() && !ReadSecretFile(options.passwordFile, password, fileError)) {
      return Fail(QStringLiteral("--password-file: ") + QString::fromStdString(fileError));
    }
    QString error;
    bool loggedIn = client.Login(QString::fromStdString(options.user), QString::fromStdString(password), error);
    std::fill(password.begin(), password.end(), '\0');
    if (!loggedIn) return Fail(QStringLiteral("log-in refused: ") + error);
  } else if (options.printMenu || options.open) {
    if (!client.LoginInteractive()) return Fail(QStringLiteral("not logged in"));
  }

  if (options.printMenu) {
    PrintMenu(client.MenuTexts(), options.utf8);
    return 0;
  }
  if (options.Scripted()) run.Start();
  // Without a user the log-in dialog opens; a --screenshot alone then pictures the dialog.
  if (!client.LoggedIn()) QTimer::singleShot(0, &client, [&client]() { client.LoginInteractive(); });
  return QApplication::exec();
}
