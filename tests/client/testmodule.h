#pragma once
// The test module's windows for scripted runs. TTemplateFrm stands in for the module
// framework's class of that name: its dynamic property nvInitialised is false from each showing
// until InitForm() has run 50 ms later. TTestModalFrm is a plain dialog that declares the same
// property, false until its own deferred start-up has run.
#include <QDialog>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

class TTemplateFrm : public QWidget {
  Q_OBJECT
 public:
  TTemplateFrm();

 protected:
  virtual void InitForm() = 0;
  void showEvent(QShowEvent* event) override;

 private:
  QTimer initTimer_;
};

// Command 3: every kind of control a scripted run fills, a question, a file dialog and a modal
// window. The notes list shows what became of each note written in the modal window; the window
// reads it back once the modal window has closed, waiting in an event loop meanwhile as a window
// that asks the bank does.
class TTestFormFrm : public TTemplateFrm {
  Q_OBJECT
 public:
  TTestFormFrm();

 protected:
  void InitForm() override;

 private:
  void Submit();
  void OpenModal();
  void ReloadNotes();

  QStringList notes_;
  QTableWidget* notesList_ = nullptr;
  QComboBox* currency_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLabel* file_ = nullptr;
  QLabel* note_ = nullptr;
};

// Its buttons: OK keeps the note, "save and new" keeps it and opens a new one, drop asks first.
class TTestModalFrm : public QDialog {
  Q_OBJECT
 public:
  explicit TTestModalFrm(QWidget* owner);
  QString Note() const;

  static constexpr int kSaveAndNew = 2;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* note_ = nullptr;
};
