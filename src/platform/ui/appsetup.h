#pragma once

class QApplication;

namespace AppSetup {

// Qt's own Chinese texts (dialog buttons, file dialog) whatever the system language.
void loadChineseTranslation(QApplication &app);

// The window's families are kept as requested and stood in for where they are missing.
void insertFontSubstitutions();

} // namespace AppSetup
