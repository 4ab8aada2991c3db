#include "platform/classic_look.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

#include "platform/classic_style.h"
#include "platform/system_font.h"

namespace platform_detail {

QStyle* NewClassicStyle() { return new ClassicStyle; }

void KeepClassic(const std::vector<QWidget*>& widgets) {
  // Not the application's style, which a new application style would
  // delete.
  static QStyle* const classic = [] {
    QStyle* style = NewClassicStyle();
    if (style) style->setParent(qApp);
    return style;
  }();
  // A style of the widget's own keeps out a style sheet that is put on the
  // application later (qt6ct puts its own once the event loop runs). One
  // given while the application has a sheet would be wrapped in it, so the
  // sheet is lifted meanwhile: the widgets made then keep out of it too.
  const QString sheet = qApp->styleSheet();
  if (!sheet.isEmpty()) qApp->setStyleSheet(QString());
  for (QWidget* widget : widgets) {
    if (classic) widget->setStyle(classic);
    widget->setFont(SystemFont());
  }
  if (!sheet.isEmpty()) qApp->setStyleSheet(sheet);
}

}  // namespace platform_detail
