/*
 * Sets the whole application's look in one call: the Fusion style, a sans-serif font at 9.5
 * points, that style's standard palette with one highlight colour changed, and one style sheet.
 * The sheet picks most widgets by object name (workArea, sidePanel, homePage, loginBrand and
 * others), so a widget gets its look only once its objectName matches. The connection indicator is
 * also picked by a dynamic "state" property, so the code that sets that property controls its
 * colour. The sheet is applied last, and its colours override the palette for the widgets it
 * matches.
 */
#include "theme.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

// Rules written with "#name" match only a widget whose objectName is exactly that name. Rules
// written with [state="..."] compare the widget's "state" property as a string, so a state with no
// rule here keeps the base label look.
const char* const kStyleSheet = R"(
QMainWindow, QDialog { background: #f4f6f9; }
QMenuBar { background: #0f3d63; color: #ffffff; padding: 2px 6px; }
QMenuBar::item { background: transparent; padding: 6px 12px; border-radius: 4px; }
QMenuBar::item:selected { background: #1d5a8c; }
QMenu { background: #ffffff; border: 1px solid #c9d3de; padding: 4px; }
QMenu::item { padding: 6px 28px 6px 20px; border-radius: 3px; }
QMenu::item:selected { background: #e3eef9; color: #0f3d63; }
QMenu::item:disabled { color: #9aa5b1; }
QTabWidget#workArea::pane { border: none; background: #ffffff; }
QTabBar::tab { background: #e6ebf1; color: #33475b; padding: 7px 14px; margin-right: 2px;
               border-top-left-radius: 5px; border-top-right-radius: 5px; }
QTabBar::tab:selected { background: #ffffff; color: #0f3d63; font-weight: bold; }
QWidget#sidePanel { background: #ffffff; border-right: 1px solid #dde3ea; }
QLabel#panelTitle { font-weight: bold; color: #0f3d63; font-size: 10.5pt; }
QLabel#panelFooter { color: #6b7c8d; }
QTreeWidget { border: 1px solid #dde3ea; border-radius: 4px; background: #ffffff;
              alternate-background-color: #f7f9fb; }
QHeaderView::section { background: #eef2f6; border: none; border-bottom: 1px solid #dde3ea;
                       padding: 4px 6px; color: #33475b; }
QStatusBar { background: #e9eef3; color: #33475b; border-top: 1px solid #d3dbe3; }
QStatusBar QLabel { padding: 0 8px; }
QLabel#connectionIndicator[state="online"] { color: #1e7d3a; }
QLabel#connectionIndicator[state="offline"] { color: #9aa5b1; }
QLabel#connectionIndicator[state="error"] { color: #b3261e; }
QLabel#connectionIndicator[state="expired"] { color: #b3261e; font-weight: bold; }
QWidget#homePage { background: #ffffff; }
QLabel#homeTitle { font-size: 18pt; color: #0f3d63; font-weight: bold; }
QLabel#homeSubtitle { font-size: 11pt; color: #52667a; }
QFrame#homeCard { background: #f4f8fc; border: 1px solid #d7e3ef; border-radius: 8px; }
QWidget#loginBrand { background: qlineargradient(x1:0, y1:0, x2:1, y2:1,
                     stop:0 #0f3d63, stop:1 #2a78b8); }
QLabel#brandName { color: #ffffff; font-size: 24pt; font-weight: bold; }
QLabel#brandTagline { color: #d6e6f5; font-size: 12pt; }
QLabel#brandBank { color: #b9d2ea; font-size: 8.5pt; }
QLabel#loginHeading { font-size: 15pt; color: #0f3d63; font-weight: bold; }
QLabel#loginError { color: #b3261e; }
QLineEdit { padding: 6px 8px; border: 1px solid #c3cdd8; border-radius: 4px; background: #ffffff; }
QLineEdit:focus { border-color: #2a78b8; }
QPushButton { padding: 6px 18px; border: 1px solid #b8c4d0; border-radius: 4px; background: #ffffff; }
QPushButton:hover { background: #eef4fa; }
QPushButton:default { background: #1d5a8c; color: #ffffff; border-color: #1d5a8c; }
QPushButton:default:disabled { background: #9db6cc; border-color: #9db6cc; }
)";

}  // namespace

void ApplyClientTheme(QApplication& app) {
  // The style is set first because the palette below starts from this style's standardPalette().
  app.setStyle(QStyleFactory::create("Fusion"));
  QFont font(QStringLiteral("Noto Sans CJK SC"));
  font.setPointSizeF(9.5);
  // The style hint gives Qt a sans-serif fallback when the named family is not installed.
  font.setStyleHint(QFont::SansSerif);
  app.setFont(font);
  // Starting from the style's standard palette keeps every other role as Fusion draws it, and only
  // the highlight is replaced.
  QPalette palette = app.style()->standardPalette();
  palette.setColor(QPalette::Highlight, QColor(0x1d, 0x5a, 0x8c));
  app.setPalette(palette);
  app.setStyleSheet(QString::fromUtf8(kStyleSheet));
}
