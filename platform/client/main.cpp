// nelvar-client: the Nelvar corporate e-banking client that hosts the modules.
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <iostream>

#include "clientapp.h"
#include "clientoptions.h"
#include "installation.h"
#include "scriptedrun.h"
#include "theme.h"

namespace {

int Fail(const QString& text) {
  std::cerr << "nelvar-client: " << text.toStdString() << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Nelvar"));
  QApplication::setOrganizationName(QStringLiteral("ZVK"));
  ParsedOptions parsed = ParseClientOptions(argc, argv);
  if (!parsed.error.empty()) {
    std::cerr << "nelvar-client: " << parsed.error << "\n" << ClientUsage();
    return 2;
  }
  const ClientOptions& options = parsed.options;
  if (options.help) {
    std::cout << ClientUsage();
    return 0;
  }
  ApplyClientTheme(app);

  ClientApp client(options, ResolveInstallation(QApplication::applicationDirPath().toStdString()));
  if (!client.Start()) return Fail(client.StartError());

  if (!options.user.empty()) {
    QString error;
    if (!client.Login(QString::fromStdString(options.user), QString::fromStdString(options.password), error)) {
      return Fail(QStringLiteral("log-in refused: ") + error);
    }
  } else if (options.printMenu || options.open) {
    if (!client.LoginInteractive()) return Fail(QStringLiteral("not logged in"));
  }

  if (options.printMenu) {
    std::fwrite(client.MenuTexts().data(), 1, client.MenuTexts().size(), stdout);
    std::fflush(stdout);
    return 0;
  }
  ScriptedRun run(client, options, stdout);
  if (options.open || !options.screenshot.empty() || options.printOpened) run.Start();
  // Without a user the log-in dialog opens; a --screenshot alone then pictures the dialog.
  if (!client.LoggedIn()) QTimer::singleShot(0, &client, [&client]() { client.LoginInteractive(); });
  return QApplication::exec();
}
