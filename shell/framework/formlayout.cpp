/*
 * Builds a window's layout from a sequence of calls, keeping a stack of levels. Each level is a
 * container with its vertical column, its current form layout and last row, and an optional button
 * bar or page control. Begin calls add a block to the current level and push a new level for the
 * container. End first closes an open button bar and otherwise pops a level, never the window's
 * own. Place puts each control into the button bar, beside the last row, or into a new labelled
 * row of the current form; ApplyRules and ApplyCommon set its check rules and plain properties.
 */
#include "shell/framework/formlayout.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>

#include "nvcomponents/nvtext.h"
#include "shell/framework/basetemplatefrm.h"

TFormLayout::TFormLayout(QWidget* window) : window_(window) {
  // An existing vertical layout on the window is reused, so the rows are appended to it.
  auto* column = qobject_cast<QVBoxLayout*>(window->layout());
  if (column == nullptr) column = new QVBoxLayout(window);
  levels_.push_back(Level{window, column});
}

QString TFormLayout::DisplayName(const QString& caption) {
  QString name = caption;
  // Example: "Begin(&B):" loses "(&B)", then any remaining '&', then the trailing colon, giving
  // "Begin".
  name.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
  name.remove(QLatin1Char('&'));
  name = name.trimmed();
  while (name.endsWith(QLatin1Char(':')) || name.endsWith(QChar(0xFF1A))) name.chop(1);
  return name.trimmed();
}

QFormLayout* TFormLayout::Form() {
  Level& level = levels_.back();
  // Created lazily; each block, button bar or stretch sets it back to null, so rows after them
  // start a new form below instead of joining the earlier one.
  if (level.form == nullptr) {
    level.form = new QFormLayout();
    level.form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    level.form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    level.column->addLayout(level.form);
  }
  return level.form;
}

void TFormLayout::Push(QWidget* container) {
  auto* column = new QVBoxLayout(container);
  levels_.push_back(Level{container, column});
}

void TFormLayout::AddBlock(QWidget* block) {
  Level& level = levels_.back();
  // A page-control level has no column, so blocks are not added to it.
  if (level.pages != nullptr) return;
  level.column->addWidget(block);
  level.form = nullptr;
  level.lastRow = nullptr;
}

QLabel* TFormLayout::NewLabel(const char* caption, const QString& name) {
  auto* label = new QLabel(QString::fromUtf8(caption), Container());
  label->setObjectName(name);
  return label;
}

QLabel* TFormLayout::Row(const char* caption, const char* labelName) {
  QString name = labelName != nullptr ? QString::fromUtf8(labelName) : QString();
  QLabel* label = NewLabel(caption, name);
  auto* row = new QHBoxLayout();
  // lastRow lets the next item marked beside join this row; the label is returned to the caller.
  Form()->addRow(label, row);
  levels_.back().lastRow = row;
  return label;
}

TNVGroupBox* TFormLayout::BeginGroup(const char* name, const char* caption) {
  auto* group = new TNVGroupBox(Container());
  group->setObjectName(QString::fromUtf8(name));
  group->setTitle(QString::fromUtf8(caption));
  AddBlock(group);
  Push(group);
  return group;
}

TNVScrollBox* TFormLayout::BeginScroll(const char* name) {
  auto* scroll = new TNVScrollBox(Container());
  scroll->setObjectName(QString::fromUtf8(name));
  auto* inner = new QWidget(scroll);
  scroll->setWidget(inner);
  AddBlock(scroll);
  Push(inner);
  return scroll;
}

TNVPanel* TFormLayout::BeginPanel(const char* name) {
  auto* panel = new TNVPanel(Container());
  panel->setObjectName(QString::fromUtf8(name));
  AddBlock(panel);
  Push(panel);
  return panel;
}

TNVPageControl* TFormLayout::BeginPages(const char* name) {
  auto* pages = new TNVPageControl(Container());
  pages->setObjectName(QString::fromUtf8(name));
  AddBlock(pages);
  // The page-control level has no column; pages are added to it through BeginPage, which pushes a
  // level for each page.
  levels_.push_back(Level{pages, nullptr});
  levels_.back().pages = pages;
  return pages;
}

TNVTabSheet* TFormLayout::BeginPage(const char* name, const char* caption) {
  TNVPageControl* pages = levels_.back().pages;
  // Null when the current level is not a page control.
  if (pages == nullptr) return nullptr;
  TNVTabSheet* page = pages->AddPage(QString::fromUtf8(name), QString::fromUtf8(caption));
  Push(page);
  return page;
}

void TFormLayout::BeginButtons() {
  Level& level = levels_.back();
  auto* bar = new QHBoxLayout();
  bar->addStretch(1);
  level.column->addLayout(bar);
  level.form = nullptr;
  level.lastRow = nullptr;
  level.buttons = bar;
}

void TFormLayout::End() {
  Level& level = levels_.back();
  // The first End after BeginButtons only closes the bar; a second End pops the level.
  if (level.buttons != nullptr) {
    level.buttons = nullptr;
    return;
  }
  // The window's own level is never popped, so extra End calls leave it in place.
  if (levels_.size() > 1) levels_.pop_back();
}

void TFormLayout::Stretch() {
  Level& level = levels_.back();
  if (level.column == nullptr) return;
  level.column->addStretch(1);
  level.form = nullptr;
  level.lastRow = nullptr;
}

void TFormLayout::ApplyRules(TNVDataBinding* control, const TControlRow& item) {
  NVFieldRules rules;
  rules.field = item.field != nullptr ? item.field : "";
  QString display = item.display != nullptr
                        ? QString::fromUtf8(item.display)
                        : DisplayName(QString::fromUtf8(item.caption != nullptr ? item.caption : ""));
  // Display names are design data (simplified Chinese); the framework gives them the interface
  // language when it applies the window's control texts.
  rules.ctrlName = NVText::FromQt(display, NVText::kGbk);
  // A required row refuses empty input; maxLength and type are passed through unchanged.
  rules.allowEmpty = !item.required;
  rules.maxLength = item.maxLength;
  rules.type = item.type;
  control->SetRules(rules);
  // Only names taken from the caption are flagged, so TranslateDisplayNames may replace them with
  // the translated caption; explicit display names keep their text.
  if (item.display == nullptr && item.caption != nullptr)
    control->Widget()->setProperty(TBaseTemplateFrm::kNameFromCaption, true);
  if (auto* combo = dynamic_cast<TNVComboBoxEx*>(control)) {
    combo->SetYieldKey(item.yieldKey);
    if (item.codeTable != nullptr) combo->setProperty(kCodeTableProperty, QByteArray(item.codeTable));
    if (item.defaultCode != nullptr) combo->setProperty(kDefaultCodeProperty, QByteArray(item.defaultCode));
  }
}

void TFormLayout::ApplyCommon(QWidget* control, const TControlRow& item) {
  if (item.hint != nullptr) control->setToolTip(QString::fromUtf8(item.hint));
  if (item.disabled) control->setEnabled(false);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setReadOnly(item.readOnly);
  if (auto* combo = qobject_cast<QComboBox*>(control)) {
    combo->setEditable(item.editable);
    // Editable combo boxes do not add typed text as a new item.
    if (item.editable) combo->setInsertPolicy(QComboBox::NoInsert);
  }
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    if (item.caption != nullptr) button->setText(QString::fromUtf8(item.caption));
    if (button->isCheckable()) button->setChecked(item.checked);
  }
  if (auto* label = qobject_cast<QLabel*>(control); label != nullptr && item.caption != nullptr)
    label->setText(QString::fromUtf8(item.caption));
}

void TFormLayout::Place(QWidget* control, const TControlRow& item) {
  Level& level = levels_.back();
  // Inside a button bar every control goes into the bar, and no row or suffix label is created.
  if (level.buttons != nullptr) {
    level.buttons->addWidget(control);
    return;
  }
  // A page-control level places nothing.
  if (level.pages != nullptr) return;
  // An item marked beside with no earlier row falls through to a new row.
  if (item.beside && level.lastRow != nullptr) {
    // A caption beside a control (a "至" between two dates) keeps its own width.
    level.lastRow->addWidget(control, qobject_cast<QLabel*>(control) != nullptr ? 0 : 1);
  } else {
    // Buttons and labels show their own caption, so they get no separate row label.
    bool ownText = qobject_cast<QAbstractButton*>(control) != nullptr || qobject_cast<QLabel*>(control) != nullptr;
    auto* row = new QHBoxLayout();
    row->addWidget(control, 1);
    if (auto* labelled = qobject_cast<TNVLabeledEdit*>(control)) {
      // The labelled edit's label gets the name <name>_lbl, which TranslateDisplayNames looks up.
      labelled->EditLabel()->setObjectName(QString::fromUtf8(item.name) + QStringLiteral("_lbl"));
      if (item.caption != nullptr) labelled->EditLabel()->setText(QString::fromUtf8(item.caption));
      Form()->addRow(labelled->EditLabel(), row);
    } else if (item.caption != nullptr && !ownText) {
      QLabel* label = NewLabel(item.caption, QString::fromUtf8(item.name) + QStringLiteral("_lbl"));
      label->setBuddy(control);
      Form()->addRow(label, row);
    } else {
      Form()->addRow(row);
    }
    level.lastRow = row;
  }
  if (item.suffix != nullptr) {
    // Example: an item named Amount with suffix text and no suffixName gets a label named
    // Amount_unit at the end of its row.
    QString name = item.suffixName != nullptr ? QString::fromUtf8(item.suffixName)
                                              : QString::fromUtf8(item.name) + QStringLiteral("_unit");
    level.lastRow->addWidget(NewLabel(item.suffix, name));
  }
}
