/*
 * Builds the client's main window and takes in the messages the modules send through the router.
 * The constructor builds the menus, side panels, work area and status bar, then ClearSession puts
 * them in the logged-out state before any session exists. SetSession, SetSessionExpired,
 * ClearSession and AfterExchange all drive the connection indicator through its "state" property,
 * and the label is polished again after a change so styling by that property takes effect;
 * SessionExpired reads the same property back. An application-wide event filter applies the
 * window's rules for Ctrl+Tab and Esc and brings the window forward after a modal dialog closes.
 * The work area's window count chooses between the home page and the work area, and also rebuilds
 * the Window menu.
 */
#include "mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "elidedlabel.h"
#include "gbk.h"
#include "workarea.h"

namespace {

// The widest the user and bank texts of the status bar grow before they shorten with "…".
constexpr int kStatusFactWidth = 240;

// True for Tab or Backtab whenever Ctrl is among the modifiers, so Ctrl+Shift+Tab, which Qt
// delivers as Backtab, also counts.
bool IsWindowSwitchKey(const QKeyEvent* key) {
  return (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (key->modifiers() & Qt::ControlModifier);
}

}  // namespace

// router_ is built from *this, so the messages it routes reach this object's HostMessageSink
// overrides. The order matters: ClearSession writes to the status labels, the panels and the
// indicator, and RebuildWindowMenu reads work_, so both run only after the Build steps. The filter
// is installed on the whole application, so key and hide events of every widget, dialogs included,
// pass through eventFilter.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), router_(*this) {
  setObjectName("NelvarMainWindow");
  setWindowTitle(QStringLiteral("Nelvar 企业网上银行"));
  resize(1280, 800);
  BuildSystemMenu();
  BuildCentralArea();
  BuildStatusBar();
  ClearSession();
  RebuildWindowMenu();
  qApp->installEventFilter(this);
}

// The filter sits on qApp, which outlives this window, so it is taken off here; otherwise qApp
// would go on calling into a destroyed object.
MainWindow::~MainWindow() { qApp->removeEventFilter(this); }

void MainWindow::BuildSystemMenu() {
  QMenu* system = menuBar()->addMenu(QStringLiteral("系统(&S)"));
  system->setObjectName("menuSystem");
  // Log-in and switch-user both emit loginRequested; SetSession and ClearSession decide which of
  // the two is enabled.
  loginAction_ = system->addAction(QStringLiteral("登录(&L)..."), this, &MainWindow::loginRequested);
  switchAction_ = system->addAction(QStringLiteral("切换用户(&U)..."), this, &MainWindow::loginRequested);
  logoutAction_ = system->addAction(QStringLiteral("注销(&O)"), this, &MainWindow::logoutRequested);
  system->addSeparator();
  // Quit goes through close(), so closeEvent still checks the work windows before the window
  // closes.
  system->addAction(QStringLiteral("退出(&X)"), QKeySequence::Quit, this, &QWidget::close);

  windowMenu_ = menuBar()->addMenu(QStringLiteral("窗口(&W)"));
  windowMenu_->setObjectName("menuWindow");
  // The Window menu is rebuilt each time it opens, so its list of work windows and the check mark
  // on the current one are up to date.
  connect(windowMenu_, &QMenu::aboutToShow, this, &MainWindow::RebuildWindowMenu);

  QMenu* help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
  help->setObjectName("menuHelp");
  help->addAction(QStringLiteral("关于(&A)..."), this, &MainWindow::ShowAbout);
}

void MainWindow::BuildCentralArea() {
  auto* splitter = new QSplitter;
  splitter->setObjectName("mainSplitter");
  splitter->setChildrenCollapsible(false);

  auto* side = new QTabWidget;
  side->setObjectName("sidePanel");
  side->setDocumentMode(true);
  notices_ = new BusinessPanel("noticePanel", QStringLiteral("银行通知"),
                               {{QStringLiteral("日期"), "C_NTCDAT"},
                                {QStringLiteral("通知"), "C_INTTY1"},
                                {QStringLiteral("业务编号"), "TRXNBR"}});
  approvals_ = new BusinessPanel("approvalPanel", QStringLiteral("待我审批的业务"),
                                 {{QStringLiteral("业务"), "C_BUSINESS"},
                                  {QStringLiteral("金额"), "C_AMOUNT"},
                                  {QStringLiteral("日期"), "C_TRSDAT"},
                                  {QStringLiteral("提交人"), "C_OPRLGN"},
                                  {QStringLiteral("业务参考号"), "YURREF"}});
  side->addTab(notices_, QStringLiteral("通知"));
  side->addTab(approvals_, QStringLiteral("待审批"));
  // Tab 0 is the notices tab because it was added first. A count above zero is appended: 3 gives
  // "通知 (3)", and 0 restores the plain caption.
  connect(notices_, &BusinessPanel::countChanged, side,
          [side](int n) { side->setTabText(0, n > 0 ? QStringLiteral("通知 (%1)").arg(n) : QStringLiteral("通知")); });
  connect(approvals_, &BusinessPanel::countChanged, side, [this, side](int n) {
    side->setTabText(1, n > 0 ? QStringLiteral("待审批 (%1)").arg(n) : QStringLiteral("待审批"));
    // Business waiting for the user is what needs attention first when there is no notice.
    if (n > 0 && notices_->RowCount() == 0) side->setCurrentIndex(1);
  });
  splitter->addWidget(side);

  // The home page is index 0 and the work area index 1; UpdateCentralPage relies on this order.
  pages_ = new QStackedWidget;
  auto* home = new QWidget;
  home->setObjectName("homePage");
  auto* homeLayout = new QVBoxLayout(home);
  homeLayout->setContentsMargins(48, 48, 48, 48);
  auto* title = new QLabel(QStringLiteral("欢迎使用 Nelvar 企业网上银行"));
  title->setObjectName("homeTitle");
  homeUser_ = new QLabel;
  homeUser_->setObjectName("homeSubtitle");
  auto* card = new QFrame;
  card->setObjectName("homeCard");
  auto* cardLayout = new QVBoxLayout(card);
  cardLayout->setContentsMargins(20, 16, 20, 16);
  auto* hint =
      new QLabel(QStringLiteral("从菜单“国际业务申请”办理出口保理的额度、发票转让、融资、贷项通知与间接付款，"
                                "或在“国际业务查询”中查询应收、收汇、折让、争议与融资明细。\n\n"
                                "左侧列出银行发来的通知和等待您审批的业务，双击即可打开。"));
  hint->setWordWrap(true);
  cardLayout->addWidget(hint);
  homeLayout->addWidget(title);
  homeLayout->addWidget(homeUser_);
  homeLayout->addSpacing(16);
  homeLayout->addWidget(card);
  homeLayout->addStretch();
  pages_->addWidget(home);

  work_ = new WorkArea;
  pages_->addWidget(work_);
  connect(work_, &WorkArea::windowCountChanged, this, &MainWindow::UpdateCentralPage);
  splitter->addWidget(pages_);
  // Only the work area takes extra width when the window grows. The starting sizes 300 and 980 add
  // up to the starting window width of 1280.
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({300, 980});
  setCentralWidget(splitter);
}

void MainWindow::BuildStatusBar() {
  statusText_ = new ElidedLabel;
  statusText_->setObjectName("statusText");
  userLabel_ = new ElidedLabel;
  userLabel_->setObjectName("userLabel");
  bankLabel_ = new ElidedLabel;
  bankLabel_->setObjectName("bankLabel");
  // Only the user and bank labels are capped, so that long names shorten; the status text is added
  // with stretch 1 and takes the remaining width.
  for (ElidedLabel* fact : {userLabel_, bankLabel_}) {
    fact->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    fact->setMaximumWidth(kStatusFactWidth);
  }
  connection_ = new QLabel;
  connection_->setObjectName("connectionIndicator");
  statusBar()->addWidget(statusText_, 1);
  statusBar()->addPermanentWidget(userLabel_);
  statusBar()->addPermanentWidget(bankLabel_);
  statusBar()->addPermanentWidget(connection_);
}

void MainWindow::UpdateCentralPage() {
  // With no work window the home page shows: when the last tab closes, the count drops to 0 and
  // page 0 comes back.
  pages_->setCurrentIndex(work_->count() > 0 ? 1 : 0);
  RebuildWindowMenu();
}

void MainWindow::RebuildWindowMenu() {
  windowMenu_->clear();
  bool any = work_->count() > 0;
  QAction* close = windowMenu_->addAction(QStringLiteral("关闭当前窗口(&C)"), this,
                                          [this]() { work_->RequestClose(work_->currentIndex()); });
  close->setObjectName("actCloseWindow");
  close->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4)});
  QAction* closeAll =
      windowMenu_->addAction(QStringLiteral("关闭全部窗口(&A)"), this, [this]() { work_->RequestCloseAll(); });
  closeAll->setObjectName("actCloseAllWindows");
  windowMenu_->addSeparator();
  QAction* next = windowMenu_->addAction(QStringLiteral("下一个窗口(&N)"), this, [this]() { StepWindow(1); });
  next->setObjectName("actNextWindow");
  next->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
  QAction* previous = windowMenu_->addAction(QStringLiteral("上一个窗口(&P)"), this, [this]() { StepWindow(-1); });
  previous->setObjectName("actPreviousWindow");
  previous->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab));
  // With no work window all four actions are disabled and the window list is left out.
  for (QAction* action : {close, closeAll, next, previous}) action->setEnabled(any);
  if (!any) return;
  windowMenu_->addSeparator();
  for (int index = 0; index < work_->count(); ++index) {
    QString title = work_->tabText(index);
    // Only the first nine entries get an access digit: index 0 reads "&1 title", and from index 9
    // on only the title is shown.
    QString caption = index < 9 ? QStringLiteral("&%1 %2").arg(index + 1).arg(title) : title;
    QAction* item = windowMenu_->addAction(caption, this, [this, index]() { work_->setCurrentIndex(index); });
    item->setCheckable(true);
    item->setChecked(index == work_->currentIndex());
  }
}

// Adding count before the modulo keeps the index non-negative when stepping back. With 3 windows
// and the first one current, (0 − 1 + 3) % 3 = 2 selects the last; stepping forward from 2 gives
// (2 + 1 + 3) % 3 = 0.
void MainWindow::StepWindow(int delta) {
  int count = work_->count();
  if (count == 0) return;
  work_->setCurrentIndex((work_->currentIndex() + delta + count) % count);
}

// True only for widgets whose top-level window is this main window, so keys typed in dialogs or
// other top-level windows are left alone.
bool MainWindow::OwnsFocus(const QObject* target) const {
  if (target == nullptr || !target->isWidgetType()) return false;
  const auto* widget = static_cast<const QWidget*>(target);
  return widget->window() == this;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Returning true without accepting keeps the focused widget from claiming Ctrl+Tab, so Qt goes
  // on to match the key against the shortcuts of the Window menu actions.
  if (event->type() == QEvent::ShortcutOverride && OwnsFocus(watched)) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl+Tab switches work windows even where a control (the side panel's tabs) wants it.
    if (IsWindowSwitchKey(key)) return true;
    // Esc belongs to the window that has the focus: outside the current work window it
    // reaches only the focused control, never the work window's exit.
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
      // The event climbs from the focused control to its ancestors: judge by the focus itself.
      QWidget* page = work_->currentWidget();
      // inWork holds only when the work area is the page on show and the focus sits inside the
      // current work window; focus in the side panel or on the home page fails it.
      QWidget* focus = QApplication::focusWidget();
      bool inWork =
          page != nullptr && focus != nullptr && pages_->currentWidget() == work_ && page->isAncestorOf(focus);
      if (!inWork) {
        // Accepting a ShortcutOverride tells Qt to deliver Esc to the focused widget as an
        // ordinary key press instead of running an Esc shortcut.
        key->accept();
        return true;
      }
    }
  }
  // Each modal top-level widget that hides schedules a check. The zero-delay timer runs once
  // control is back in the event loop, after the hide has finished.
  if (event->type() == QEvent::Hide && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != this && widget->isWindow() && widget->isModal()) {
      QTimer::singleShot(0, this, &MainWindow::ReactivateAfterModal);
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::ReactivateAfterModal() {
  // Nothing happens while the window is hidden or another modal dialog is still up, for example
  // one modal that opened another, so focus is not taken from that dialog.
  if (!isVisible() || QApplication::activeModalWidget() != nullptr) return;
  activateWindow();
  raise();
}

void MainWindow::SetModuleMenus(const std::vector<ModuleMenu>& menus) {
  // deleteLater defers deletion to the event loop, so a menu whose action led here is not
  // destroyed while it is still in use.
  for (QMenu* menu : moduleMenus_) {
    menuBar()->removeAction(menu->menuAction());
    menu->deleteLater();
  }
  moduleMenus_.clear();
  for (const ModuleMenu& entry : menus) {
    for (const MenuNode& top : entry.config.menus) {
      auto* menu = new QMenu(gbk::ToQString(top.caption), menuBar());
      // The numbering runs across all modules: two modules with two top menus each give
      // menuModule0 to menuModule3.
      menu->setObjectName(QStringLiteral("menuModule%1").arg(moduleMenus_.size()));
      AddMenuNodes(menu, entry.module, top.children);
      // Inserting before the Window menu's action places module menus after the system menu and
      // ahead of Window and Help.
      menuBar()->insertMenu(windowMenu_->menuAction(), menu);
      moduleMenus_.push_back(menu);
    }
  }
}

void MainWindow::AddMenuNodes(QMenu* menu, const ModuleLibrary* module, const std::vector<MenuNode>& nodes) {
  for (const MenuNode& node : nodes) {
    QString caption = gbk::ToQString(node.caption);
    // A node becomes a submenu when it has children or a negative command, so an entry with
    // command -1 and no children shows as an empty submenu.
    if (!node.children.empty() || node.command < 0) {
      QMenu* sub = menu->addMenu(caption);
      sub->setEnabled(node.enabled);
      AddMenuNodes(sub, module, node.children);
      continue;
    }
    QAction* action = menu->addAction(caption);
    action->setEnabled(node.enabled);
    action->setData(node.command);
    int command = node.command;
    // The module pointer and command are captured by value, so each action reports its own pair
    // when chosen.
    connect(action, &QAction::triggered, this, [this, module, command]() { emit commandChosen(module, command); });
  }
}

void MainWindow::SetSession(const QString& user, const QString& corporation) {
  setWindowTitle(QStringLiteral("Nelvar 企业网上银行 — %1").arg(corporation));
  userLabel_->SetFullText(QStringLiteral("%1 · %2").arg(user, corporation));
  homeUser_->setText(QStringLiteral("%1，您好 —— %2").arg(user, corporation));
  loginAction_->setEnabled(false);
  switchAction_->setEnabled(true);
  logoutAction_->setEnabled(true);
  connection_->setProperty("state", "online");
  connection_->setText(QStringLiteral("● 已连接"));
  // An empty tooltip replaces the session-expired hint, and the caption reset below undoes the
  // 重新登录 text that SetSessionExpired set.
  connection_->setToolTip(QString());
  connection_->style()->polish(connection_);
  loginAction_->setText(QStringLiteral("登录(&L)..."));
}

void MainWindow::ClearSession() {
  setWindowTitle(QStringLiteral("Nelvar 企业网上银行"));
  userLabel_->SetFullText(QStringLiteral("未登录"));
  homeUser_->setText(QStringLiteral("请先登录（系统 → 登录）。"));
  loginAction_->setEnabled(true);
  switchAction_->setEnabled(false);
  logoutAction_->setEnabled(false);
  // Clearing the panels and the module menus here also gives the constructor its logged-out
  // starting state.
  notices_->Clear();
  approvals_->Clear();
  SetModuleMenus({});
  connection_->setProperty("state", "offline");
  connection_->setText(QStringLiteral("○ 未连接"));
  connection_->style()->polish(connection_);
}

// Only the indicator and the log-in action change; work windows, module menus, panels and the
// switch and log-out actions stay as they were.
void MainWindow::SetSessionExpired() {
  connection_->setProperty("state", "expired");
  connection_->setText(QStringLiteral("● 会话已超时"));
  connection_->setToolTip(
      QStringLiteral("银行结束了会话：请重新登录（系统 → 重新登录），已打开的窗口和录入的内容都保留"));
  connection_->style()->polish(connection_);
  loginAction_->setText(QStringLiteral("重新登录(&L)..."));
  loginAction_->setEnabled(true);
}

bool MainWindow::SessionExpired() const {
  // The expired state lives only in this property: AfterExchange leaves it in place, and only
  // SetSession or ClearSession overwrite it.
  return connection_->property("state").toString() == QLatin1String("expired");
}

void MainWindow::UseSettingsFile(const QString& file) {
  settingsFile_ = file;
  QSettings settings(file, QSettings::IniFormat);
  QByteArray geometry = settings.value(QStringLiteral("MainWindow/Geometry")).toByteArray();
  // An empty value, such as a missing file or key, keeps the constructor's 1280×800.
  if (!geometry.isEmpty()) restoreGeometry(geometry);
}

void MainWindow::SetBankDescription(const QString& text) { bankLabel_->SetFullText(text); }

QString MainWindow::StatusLineText() const { return statusText_->FullText(); }

void MainWindow::WindowOpened(const EmbedRecord& record) {
  // Handed windows are tied to callingModule_, the module whose CallFunc is running. A null result
  // is reported in the status line with the record's window value, and then windowOpened is not
  // emitted.
  QWidget* window = work_->Embed(record, callingModule_);
  if (window == nullptr) {
    statusText_->SetFullText(QStringLiteral("模块交来的窗口 %1 不存在").arg(record.window));
    return;
  }
  emit windowOpened(window, record);
}

void MainWindow::WindowClosed(std::uint32_t nativeHandle) { work_->CloseFromWindow(nativeHandle); }

void MainWindow::BeforeModuleCall(const std::string& module) { emit moduleCallAnnounced(gbk::ToQString(module)); }

void MainWindow::HelpRequested(std::intptr_t context) {
  QWidget* window = work_->WindowAt(work_->currentIndex());
  QString title = window != nullptr ? window->windowTitle() : windowTitle();
  // The context value appears in the text as a number. The box is non-modal and deletes itself
  // when closed, so this method returns at once.
  auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("帮助"),
                              QStringLiteral("%1\n\n帮助主题 %2。请联系您的开户行客户经理获取操作指引。")
                                  .arg(title)
                                  .arg(static_cast<qlonglong>(context)),
                              QMessageBox::Ok, this);
  box->setObjectName("helpBox");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

// The size is only stored here; LastReportedSize reads it back.
void MainWindow::WindowResized(int width, int height) { lastSize_ = QSize(width, height); }

void MainWindow::StatusText(const std::string& gbkText) {
  QString text = gbk::ToQString(gbkText);
  statusText_->SetFullText(text);
  // The converted text is emitted as well as shown, so listeners see module texts the same way as
  // the client's own.
  emit statusShown(text);
}

void MainWindow::AfterExchange() {
  emit exchanged();
  // exchanged is emitted even after expiry, but the indicator is then left alone so that the
  // expired text and tooltip stay.
  if (SessionExpired()) return;
  // A long query exchanges many pages a second: the indicator's text, which shows the second, is
  // made at most once a second, and the indicator takes its style again only when its state
  // changes.
  const std::time_t now = std::time(nullptr);
  // Twenty exchanges in the same second reuse one string. The empty check makes sure a text is
  // built on the first call.
  if (now != lastExchangeShown_ || lastExchangeText_.isEmpty()) {
    lastExchangeShown_ = now;
    lastExchangeText_ = QStringLiteral("● 已连接 · 最近交易 %1").arg(QDateTime::currentDateTime().toString("HH:mm:ss"));
  }
  connection_->setText(lastExchangeText_);
  // The style is applied again only on a change of state, for example from offline to online.
  if (connection_->property("state").toString() == QLatin1String("online")) return;
  connection_->setProperty("state", "online");
  connection_->style()->polish(connection_);
}

void MainWindow::ShowAbout() {
  QMessageBox::about(this, QStringLiteral("关于"),
                     QStringLiteral("<b>Nelvar 企业网上银行</b><br>国际保理业务客户端 %1").arg(KX_CLIENT_VERSION));
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // If the work area refuses to close everything, the window stays open and the geometry is not
  // saved.
  if (!work_->RequestCloseAll()) {
    event->ignore();
    return;
  }
  // The geometry is written only when UseSettingsFile gave a file.
  if (!settingsFile_.isEmpty()) {
    QSettings settings(settingsFile_, QSettings::IniFormat);
    settings.setValue(QStringLiteral("MainWindow/Geometry"), saveGeometry());
  }
  event->accept();
}
