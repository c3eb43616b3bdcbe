#pragma once
// The log-in dialog: user name and password, checked by the bank. It stays open after a
// refusal, shows the bank's text and empties the password field. The password is handed to
// the attempt and never kept by the dialog.
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class LoginDialog : public QDialog {
  Q_OBJECT
 public:
  // Returns true when the user was logged in; otherwise fills `error` (display text).
  using Attempt = std::function<bool(const QString& user, const QString& password, QString& error)>;

  LoginDialog(const QString& bankDescription, Attempt attempt, QWidget* parent = nullptr);

  void SetUser(const QString& user);
  // Logging the same user in again after the bank ended the session: the user is fixed.
  void SetRenewal(const QString& user);
  QString User() const;

 private:
  void TryLogin();
  void UpdateButton();

  Attempt attempt_;
  QLineEdit* user_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLabel* error_ = nullptr;
  QPushButton* login_ = nullptr;
};
