// The accessible objects of the framework's windows and controls: what an
// assistive tool reads of them and does through them.
#pragma once

class QWidget;

namespace platform_detail {

// As a framework window's widget is made, before it tells anything (its
// title): whatever asks for its accessible object gets ours.
void AdoptAccessible(QWidget* widget);

}  // namespace platform_detail
