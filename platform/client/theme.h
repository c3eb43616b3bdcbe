#pragma once
// The client's look: Fusion with a light palette, a CJK-capable font and one style sheet.
class QApplication;

void ApplyClientTheme(QApplication& app);
