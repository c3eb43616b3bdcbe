/*
 * The shared module's dialogs, built on Qt only when NVCOMMON_WITH_QT is defined; otherwise each
 * function is a stub that returns false. Each Qt version first checks for a widget application,
 * and without one it returns false and leaves its out-parameter untouched. Otherwise it runs a
 * modal dialog owned by the active window and returns true whether the user confirmed or
 * cancelled, so the outcome is read only from the out-parameter. Texts go through NVText, and the
 * file dialog is fixed to GBK.
 */
#include "commondialogs.h"

#if defined(NVCOMMON_WITH_QT)
#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include "nvcomponents/nvtext.h"
#endif

namespace nvcommon {

#if defined(NVCOMMON_WITH_QT)

namespace {

// qobject_cast is null both when there is no application at all and when the application is only a
// QCoreApplication or a QGuiApplication, neither of which can show widgets.
bool HaveApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// The window in front owns the dialog, so it is active again once the dialog closes.
QWidget* Owner() { return QApplication::activeWindow(); }

// The data is added after a blank line, and only when it is not empty.
QString Joined(const std::string& text, const std::string& data) {
  return data.empty() ? NVText::ToQt(text) : NVText::ToQt(text) + "\n\n" + NVText::ToQt(data);
}

}  // namespace

bool InfoBox(int style, const std::string& title, const std::string& text, const std::string& data) {
  if (!HaveApplication()) return false;
  // Style 12 gives a warning box; any other style gives an information box.
  QMessageBox box(style == 12 ? QMessageBox::Warning : QMessageBox::Information, NVText::ToQt(title),
                  Joined(text, data), QMessageBox::Ok, Owner());
  box.exec();
  return true;
}

bool QuestionBox(const std::string& title, const std::string& text, const std::string& data, bool* yes) {
  if (!HaveApplication()) return false;
  // No is the default button: Enter alone never confirms what the question guards.
  *yes = QMessageBox::question(Owner(), NVText::ToQt(title), Joined(text, data), QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
  return true;
}

bool DatePicker(const std::string& dateTime, bool dateOnly, std::string* chosen) {
  if (!HaveApplication()) return false;
  QDialog dialog(Owner());
  auto* layout = new QVBoxLayout(&dialog);
  auto* calendar = new QCalendarWidget(&dialog);
  // Only the first eight characters are read, as yyyyMMdd. A shorter or invalid value leaves the
  // calendar on its default date.
  QDate start = QDate::fromString(QString::fromLatin1(dateTime.substr(0, 8).c_str()), "yyyyMMdd");
  if (start.isValid()) calendar->setSelectedDate(start);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(calendar);
  layout->addWidget(buttons);
  // Cancelling still returns true: true means the dialog was shown, and an empty *chosen means it
  // was cancelled.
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
  // busCod becomes the title, and the text is busMod and modals joined by one space.
  QMessageBox::information(Owner(), NVText::ToQt(busCod), NVText::ToQt(busMod + " " + modals));
  return true;
}

bool PasswordBox(bool* confirmed) {
  if (!HaveApplication()) return false;
  bool ok = false;
  // The text typed is used only to check that it is not empty.
  QString password = QInputDialog::getText(Owner(), QString(), QString(), QLineEdit::Password, QString(), &ok);
  *confirmed = ok && !password.isEmpty();
  // The text is blanked before the QString is released, so nothing of the password is returned.
  password.fill(QChar(' '));
  return true;
}

bool FileDialog(bool save, const std::string& title, const std::string& filter, const std::string& dir,
                const std::string& name, std::string* path) {
  if (!HaveApplication()) return false;
  // The file dialog's texts and the chosen path are GBK whatever the interface language.
  constexpr int kGbk = 936;
  QString start = NVText::ToQt(dir, kGbk);
  if (!name.empty()) start = QDir(start).filePath(NVText::ToQt(name, kGbk));
  QString caption = NVText::ToQt(title, kGbk);
  QString filters = NVText::ToQt(filter, kGbk);
  QString chosen = save ? QFileDialog::getSaveFileName(Owner(), caption, start, filters)
                        : QFileDialog::getOpenFileName(Owner(), caption, start, filters);
  *path = NVText::FromQt(chosen, kGbk);
  return true;
}

#else

// Without Qt every dialog reports that it could not be shown, and the out-parameters are left as
// they were.
bool InfoBox(int, const std::string&, const std::string&, const std::string&) { return false; }
bool QuestionBox(const std::string&, const std::string&, const std::string&, bool*) { return false; }
bool DatePicker(const std::string&, bool, std::string*) { return false; }
bool BusModeBox(const std::string&, const std::string&, const std::string&) { return false; }
bool PasswordBox(bool*) { return false; }
bool FileDialog(bool, const std::string&, const std::string&, const std::string&, const std::string&, std::string*) {
  return false;
}

#endif

}  // namespace nvcommon
