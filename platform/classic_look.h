// The look of the framework's windows and controls: the classic style and
// the system font, whatever the desktop gives the toolkit's other widgets
// (a font of its own from qt6ct or the desktop's text size, style sheets
// that a desktop tool puts on the application).
#pragma once

#include <vector>

class QStyle;
class QWidget;

namespace platform_detail {

// A new instance of the classic style, for the application to own.
QStyle* NewClassicStyle();

// Gives each widget the classic style and the system font as its own.
void KeepClassic(const std::vector<QWidget*>& widgets);
inline void KeepClassic(QWidget* widget) { KeepClassic(std::vector<QWidget*>{widget}); }

}  // namespace platform_detail
