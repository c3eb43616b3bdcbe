/*
 * Builds a two-pane log-in window: a brand column with the bank's description, and a form with
 * name, password and an error line. The log-in itself is left to the Attempt callback the caller
 * supplies. The log-in button is enabled only while both fields hold something. A press runs the
 * callback synchronously under a wait cursor, then accepts on success or shows the callback's
 * error text otherwise. SetRenewal turns the same dialog into a renewed log-in for a fixed user.
 */
#include "logindialog.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Marks the client's log-in window so that a module starting while it is open leaves its
// application object alone.
constexpr int kLoginFormMark = 77778888;
}  // namespace

LoginDialog::LoginDialog(const QString& bankDescription, Attempt attempt, QWidget* parent)
    : QDialog(parent), attempt_(std::move(attempt)) {
  setObjectName("LoginDialog");
  setProperty("NelvarLoginForm", kLoginFormMark);
  setWindowTitle(QStringLiteral("登录 - Nelvar 企业网上银行"));
  setMinimumSize(620, 360);

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* brand = new QWidget;
  brand->setObjectName("loginBrand");
  brand->setFixedWidth(240);
  auto* brandLayout = new QVBoxLayout(brand);
  brandLayout->setContentsMargins(28, 36, 28, 28);
  auto* name = new QLabel(QStringLiteral("Nelvar"));
  name->setObjectName("brandName");
  auto* tagline = new QLabel(QStringLiteral("企业网上银行\n国际保理业务"));
  tagline->setObjectName("brandTagline");
  brandLayout->addWidget(name);
  brandLayout->addWidget(tagline);
  brandLayout->addStretch();
  auto* bank = new QLabel(bankDescription);
  bank->setObjectName("brandBank");
  bank->setWordWrap(true);
  brandLayout->addWidget(bank);
  outer->addWidget(brand);

  auto* formPane = new QWidget;
  auto* formLayout = new QVBoxLayout(formPane);
  formLayout->setContentsMargins(36, 36, 36, 28);
  auto* heading = new QLabel(QStringLiteral("用户登录"));
  heading->setObjectName("loginHeading");
  formLayout->addWidget(heading);
  formLayout->addSpacing(12);

  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignLeft);
  form->setVerticalSpacing(12);
  user_ = new QLineEdit;
  user_->setObjectName("edUser");
  user_->setPlaceholderText(QStringLiteral("登录名"));
  password_ = new QLineEdit;
  password_->setObjectName("edPassword");
  password_->setEchoMode(QLineEdit::Password);
  password_->setPlaceholderText(QStringLiteral("密码"));
  form->addRow(QStringLiteral("用户名"), user_);
  form->addRow(QStringLiteral("密码"), password_);
  formLayout->addLayout(form);

  error_ = new QLabel;
  error_->setObjectName("loginError");
  error_->setWordWrap(true);
  formLayout->addWidget(error_);
  formLayout->addStretch();

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* cancel = new QPushButton(QStringLiteral("取消"));
  cancel->setObjectName("btnCancel");
  // Cancel never becomes the default when it takes focus, so Enter keeps reaching the log-in
  // button.
  cancel->setAutoDefault(false);
  login_ = new QPushButton(QStringLiteral("登录"));
  login_->setObjectName("btnLogin");
  login_->setDefault(true);
  buttons->addWidget(cancel);
  buttons->addWidget(login_);
  formLayout->addLayout(buttons);
  outer->addWidget(formPane, 1);

  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(login_, &QPushButton::clicked, this, &LoginDialog::TryLogin);
  connect(user_, &QLineEdit::textChanged, this, &LoginDialog::UpdateButton);
  connect(password_, &QLineEdit::textChanged, this, &LoginDialog::UpdateButton);
  // Sets the starting state: both fields are empty, so the button starts disabled.
  UpdateButton();
}

void LoginDialog::SetUser(const QString& user) {
  user_->setText(user);
  password_->setFocus();
}

void LoginDialog::SetRenewal(const QString& user) {
  setWindowTitle(QStringLiteral("重新登录 - Nelvar 企业网上银行"));
  if (auto* heading = findChild<QLabel*>("loginHeading")) heading->setText(QStringLiteral("会话已超时，请重新登录"));
  error_->setText(QStringLiteral("已打开的窗口和录入的内容都保留；登录后请重做刚才的操作。"));
  SetUser(user);
  // The name is fixed for the renewed session; SetUser has already filled it and moved focus to
  // the password.
  user_->setReadOnly(true);
}

// The name as typed: a log-in name or password is never changed on its way to the bank.
QString LoginDialog::User() const { return user_->text(); }

void LoginDialog::UpdateButton() {
  // The name is tested trimmed, so blanks alone do not count, while any character typed in the
  // password counts.
  login_->setEnabled(!user_->text().trimmed().isEmpty() && !password_->text().isEmpty());
}

void LoginDialog::TryLogin() {
  // Returns at once when the button is disabled, so an incomplete form is never sent to the
  // callback.
  if (!login_->isEnabled()) return;
  error_->clear();
  // Disabled for the length of the attempt, which runs synchronously inside this call.
  login_->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QString error;
  bool ok = attempt_(User(), password_->text(), error);
  QApplication::restoreOverrideCursor();
  // Cleared after every attempt, success or failure, so a retry needs the password typed again;
  // the textChanged signal also re-runs UpdateButton and disables the button.
  password_->clear();
  if (ok) {
    accept();
    return;
  }
  // The callback's text is shown as it came, and focus returns to the now-empty password field.
  error_->setText(error);
  password_->setFocus();
}
