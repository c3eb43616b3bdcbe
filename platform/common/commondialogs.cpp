#include "commondialogs.h"

#if defined(NVCOMMON_WITH_QT)
#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include "nvcomponents/nvtext.h"
#endif

namespace nvcommon {

#if defined(NVCOMMON_WITH_QT)

namespace {

bool HaveApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

QString Joined(const std::string& text, const std::string& data) {
  return data.empty() ? NVText::ToQt(text) : NVText::ToQt(text) + "\n\n" + NVText::ToQt(data);
}

}  // namespace

bool InfoBox(int style, const std::string& title, const std::string& text, const std::string& data) {
  if (!HaveApplication()) return false;
  QMessageBox box(style == 12 ? QMessageBox::Warning : QMessageBox::Information, NVText::ToQt(title),
                  Joined(text, data));
  box.exec();
  return true;
}

bool QuestionBox(const std::string& title, const std::string& text, const std::string& data, bool* yes) {
  if (!HaveApplication()) return false;
  *yes = QMessageBox::question(nullptr, NVText::ToQt(title), Joined(text, data)) == QMessageBox::Yes;
  return true;
}

bool DatePicker(const std::string& dateTime, bool dateOnly, std::string* chosen) {
  if (!HaveApplication()) return false;
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  auto* calendar = new QCalendarWidget(&dialog);
  QDate start = QDate::fromString(QString::fromLatin1(dateTime.substr(0, 8).c_str()), "yyyyMMdd");
  if (start.isValid()) calendar->setSelectedDate(start);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(calendar);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) {
    chosen->clear();
    return true;
  }
  std::string date = calendar->selectedDate().toString("yyyyMMdd").toStdString();
  *chosen = dateOnly || dateTime.size() <= 8 ? date : date + dateTime.substr(8);
  return true;
}

bool BusModeBox(const std::string& busCod, const std::string& busMod, const std::string& modals) {
  if (!HaveApplication()) return false;
  QMessageBox::information(nullptr, NVText::ToQt(busCod), NVText::ToQt(busMod + " " + modals));
  return true;
}

bool PasswordBox(bool* confirmed) {
  if (!HaveApplication()) return false;
  bool ok = false;
  QString password = QInputDialog::getText(nullptr, QString(), QString(), QLineEdit::Password, QString(), &ok);
  password.fill(QChar(' '));
  *confirmed = ok;
  return true;
}

#else

bool InfoBox(int, const std::string&, const std::string&, const std::string&) { return false; }
bool QuestionBox(const std::string&, const std::string&, const std::string&, bool*) { return false; }
bool DatePicker(const std::string&, bool, std::string*) { return false; }
bool BusModeBox(const std::string&, const std::string&, const std::string&) { return false; }
bool PasswordBox(bool*) { return false; }

#endif

}  // namespace nvcommon
