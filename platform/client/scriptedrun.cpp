#include "scriptedrun.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "clientapp.h"
#include "embedrecord.h"

ScriptedRun::ScriptedRun(ClientApp& app, const ClientOptions& options, std::FILE* out)
    : app_(app), options_(options), out_(out) {
  connect(app_.Window(), &MainWindow::windowOpened, this, &ScriptedRun::Report);
}

void ScriptedRun::Start() { QTimer::singleShot(0, this, &ScriptedRun::Open); }

void ScriptedRun::Report(QWidget* window, const EmbedRecord& record) {
  if (!window_) window_ = window;
  if (!options_.printOpened) return;
  std::fprintf(out_, "opened %s tag=%d width=%d height=%d\n", window->objectName().toUtf8().constData(),
               record.tagged, record.width, record.height);
  std::fflush(out_);
}

void ScriptedRun::Open() {
  if (options_.open) {
    int result = app_.CallModule(app_.FirstModule(), *options_.open, options_.param);
    if (options_.printOpened) {
      std::fprintf(out_, "CallFunc=%d\n", result);
      std::fflush(out_);
    }
    if (app_.FirstModule() == nullptr) exitCode_ = 3;
  }
  QTimer::singleShot(kSettleMs, this, &ScriptedRun::NextClick);
}

void ScriptedRun::NextClick() {
  if (nextClick_ >= options_.clicks.size()) {
    Finish();
    return;
  }
  QString name = QString::fromStdString(options_.clicks[nextClick_++]);
  QWidget* scope = window_ ? window_.data() : app_.Window();
  if (!PressControl(scope, name)) {
    std::fprintf(stderr, "nelvar-client: no control named %s\n", name.toUtf8().constData());
    exitCode_ = 4;
  }
  QTimer::singleShot(kSettleMs, this, &ScriptedRun::NextClick);
}

// The main window with its open menus painted where they pop up (a popup is a window of its
// own, so a plain grab of the main window would miss it).
QPixmap GrabWithMenus(QMainWindow* main, int menuIndex) {
  QList<QAction*> titles = main->menuBar()->actions();
  if (menuIndex < 0 || menuIndex >= titles.size() || titles[menuIndex]->menu() == nullptr) return main->grab();
  QMenu* menu = titles[menuIndex]->menu();
  QRect title = main->menuBar()->actionGeometry(titles[menuIndex]);
  menu->popup(main->menuBar()->mapToGlobal(title.bottomLeft()));
  std::vector<QMenu*> open{menu};
  for (QAction* action : menu->actions()) {
    if (action->menu() == nullptr) continue;
    menu->setActiveAction(action);
    QRect item = menu->actionGeometry(action);
    action->menu()->popup(menu->mapToGlobal(item.topRight()));
    open.push_back(action->menu());
    break;
  }
  QCoreApplication::processEvents();
  QPixmap picture = main->grab();
  QPainter painter(&picture);
  for (QMenu* popup : open) painter.drawPixmap(main->mapFromGlobal(popup->pos()), popup->grab());
  painter.end();
  for (auto it = open.rbegin(); it != open.rend(); ++it) (*it)->hide();
  return picture;
}

void ScriptedRun::Finish() {
  if (!options_.screenshot.empty()) {
    QWidget* target = window_ && !options_.wholeWindow ? window_.data() : QApplication::activeModalWidget();
    QPixmap picture = target != nullptr ? target->grab() : GrabWithMenus(app_.Window(), options_.popupMenu);
    if (!picture.save(QString::fromStdString(options_.screenshot))) {
      std::fprintf(stderr, "nelvar-client: cannot write %s\n", options_.screenshot.c_str());
      exitCode_ = 5;
    }
  }
  if (options_.printOpened || !options_.screenshot.empty() || options_.open) QApplication::exit(exitCode_);
}

bool PressControl(QWidget* window, const QString& name) {
  QWidget* control = window->objectName() == name ? window : window->findChild<QWidget*>(name);
  if (control == nullptr) {
    // A dialog the window opened is a top-level of its own.
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible()) continue;
      control = top->findChild<QWidget*>(name);
      if (control != nullptr) break;
    }
  }
  if (control == nullptr) return false;
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->click();
    return true;
  }
  QPointF centre(control->width() / 2.0, control->height() / 2.0);
  QPointF global = control->mapToGlobal(centre);
  QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(control, &press);
  QApplication::sendEvent(control, &release);
  return true;
}
