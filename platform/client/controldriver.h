#pragma once
// Drives a window's controls for a scripted run as a user would: finds them by object name or
// shown caption, fills them, presses them and reads their texts and rows. Works on Qt's own
// control classes, so it serves every module whose controls derive from them.
#include <QString>
#include <QStringList>

class QWidget;

namespace controls {

// The caption without its access-key marker: "通过(&O)" and "通过" both give "通过", "&Save" gives
// "Save", "&&" stays one "&".
QString PlainCaption(const QString& caption);

// The control named `name` in `scope` (or `scope` itself): by object name, else a visible
// button whose caption matches with or without the access-key marker. Null when none.
QWidget* Find(QWidget* scope, const QString& name);

// Fills `control` with `value` as a user would: an edit the text; a combo box the entry whose
// key, code ("code-text" entries) or shown text equals `value` (an editable box takes any
// text); a check box or radio button "1" or "0"; a date "YYYY-MM-DD" (or YYYYMMDD); a list the
// rows "2", "0,1,2", "all" or those whose first column reads `value`, checked as well when the
// list shows check boxes; a page control the page by number or caption. False with a one-line reason when the control
// cannot take the value.
bool Set(QWidget* control, const QString& value, QString& reason);

// Presses a button (click) or any other control (a left click at its centre).
void Press(QWidget* control);

// The text a user reads in a label, edit, combo box, check box, date or status text; line
// breaks become blanks. False when the control shows no text of its own.
bool Text(QWidget* control, QString& text);

// "NAME: TEXT" of every visible label and edit in `scope`, top to bottom, left to right.
QStringList AllTexts(QWidget* scope);

// A list's visible column captions, then its rows, each as tab-separated cells. False when
// `control` is not a list.
bool ListLines(QWidget* control, QStringList& lines);

// The local page file a page view (a TNVBrowser) in `scope` shows, or "" when none shows one.
QString PagePath(QWidget* scope);
// The first visible list in `scope`, or null.
QWidget* FirstList(QWidget* scope);
// The list as an HTML page: the caption as its heading, then a table of its captions and rows.
QString ListHtml(QWidget* list, const QString& caption);

}  // namespace controls
