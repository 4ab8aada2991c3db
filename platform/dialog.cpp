#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <vector>

#include "platform/classic_look.h"
#include "platform/controls_widgets.h"
#include "platform/framework.h"
#include "platform/object_table.h"
#include "platform/resource_store.h"
#include "platform/system_font.h"
#include "platform/text_1252.h"
#include "platform/title_bar_choice.h"
#include "platform/window_bridge.h"
#include "platform/window_frame.h"
#include "platform/window_widget.h"

using namespace platform_detail;

namespace platform_detail {

namespace {

class DialogWidget : public QDialog, public OwnedWidget {
 public:
  DialogWidget(Dialog* dialog, QWidget* parent) : QDialog(parent) { owner = dialog; }

  // Esc, and the close box when there is one, answer as id 2.
  void reject() override {
    if (owner) WindowBridge::Cancel(static_cast<Dialog*>(owner));
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    reject();
  }

  void keyPressEvent(QKeyEvent* event) override {
    bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier) {
      // Enter presses the default button; with none, it still means id 1.
      for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->isVisible() && (button->isDefault() || button->hasFocus())) {
          button->click();
          return;
        }
      }
      if (owner) WindowBridge::Ok(static_cast<Dialog*>(owner));
      return;
    }
    QDialog::keyPressEvent(event);
  }
};

// A static text as the classic static control shows it: broken into lines
// where its text holds a line break, each of them wrapped at its words, the
// lines one font height apart, the lines of a two-line control filling its
// 16 dialog units exactly (the toolkit's own label would add the font's
// leading and cut the second line's descenders).
class StaticTextLabel : public QLabel {
 public:
  using QLabel::QLabel;

  int heightForWidth(int width) const override {
    return int(Lines(width).size()) * fontMetrics().height();
  }
  QSize sizeHint() const override {
    int widest = 0;
    for (const QString& line : Paragraphs()) widest = std::max(widest, fontMetrics().horizontalAdvance(line));
    return {widest, heightForWidth(std::max(width(), widest))};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QFontMetrics metrics = fontMetrics();
    int y = 0;
    for (const QString& line : Lines(width())) {
      int x = 0;
      const int lineWidth = metrics.horizontalAdvance(line);
      if (alignment() & Qt::AlignHCenter) x = (width() - lineWidth) / 2;
      if (alignment() & Qt::AlignRight) x = width() - lineWidth;
      painter.drawText(QPoint(x, y + metrics.ascent()), line);
      y += metrics.height();
    }
  }

 private:
  // The text's own lines: a line break is "\n" or "\r\n".
  QStringList Paragraphs() const {
    QStringList paragraphs = text().split('\n');
    for (QString& paragraph : paragraphs) {
      if (paragraph.endsWith('\r')) paragraph.chop(1);
    }
    return paragraphs;
  }

  // Within each of the text's lines, words go onto a line while they fit;
  // a word wider than the whole line stands on a line of its own.
  QStringList Lines(int width) const {
    const QFontMetrics metrics = fontMetrics();
    QStringList lines;
    if (text().isEmpty()) return lines;
    for (const QString& paragraph : Paragraphs()) {
      QString line;
      const QStringList words = paragraph.split(' ');
      for (qsizetype i = 0; i < words.size(); ++i) {
        const QString candidate = i == 0 ? words[i] : line + ' ' + words[i];
        if (i > 0 && !line.isEmpty() && metrics.horizontalAdvance(candidate.trimmed()) > width) {
          lines << line;
          line = words[i];
        } else {
          line = candidate;
        }
      }
      lines << line;
    }
    return lines;
  }
};

int ToPixels(int units, int base, int per) { return (units * base + per / 2) / per; }

// Static texts take & as a mnemonic prefix; "&&" is a plain ampersand.
QString StaticText(const char* text) {
  QString in = FromWindows1252(text), out;
  for (qsizetype i = 0; i < in.size(); ++i) {
    if (in[i] == '&' && i + 1 < in.size()) ++i;
    out.append(in[i]);
  }
  return out;
}

}  // namespace

QWidget* MakeDialogWidget(Dialog* dialog, QWidget* parent) {
  return new DialogWidget(dialog, parent);
}

}  // namespace platform_detail

Dialog::Dialog(Window* parent, const char* templateName) : Window(parent, nullptr) {
  impl_->kind = Impl::Kind::Dialog;
  impl_->templateName = templateName ? templateName : "";
  // Dialogs are owned windows, not children of their owner's client area.
  if (parent) {
    auto& siblings = parent->impl_->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    impl_->parent = parent;
  }
}

namespace {

void BuildControls(Dialog* dialog, QWidget* widget, const DialogTemplate& t, DialogBaseUnits units,
                   QPoint client) {
  // The template's units come from the system font: its texts are drawn in
  // it, whatever font the desktop gives the toolkit's widgets.
  std::vector<QWidget*> classic{widget};
  for (int i = 0; i < t.itemCount; ++i) {
    const DialogItem& item = t.items[i];
    QRect place(ToPixels(item.x, units.x, 4), ToPixels(item.y, units.y, 8),
                ToPixels(item.width, units.x, 4), ToPixels(item.height, units.y, 8));
    QString kind = QString(item.windowClass ? item.windowClass : "").toUpper();
    QWidget* control = nullptr;
    if (kind == "BUTTON") {
      auto* button = new QPushButton(FromWindows1252(item.text), widget);
      button->setAutoDefault(true);
      button->setDefault((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
      int id = item.id;
      QObject::connect(button, &QPushButton::clicked, button, [dialog, id] {
        if (id == 1) {
          WindowBridge::Ok(dialog);
        } else if (id == 2) {
          WindowBridge::Cancel(dialog);
        } else {
          WindowBridge::Respond(dialog, id, 0, 0);
        }
      });
      control = button;
    } else if (kind == "EDIT") {
      auto* edit = new QLineEdit(widget);
      edit->setValidator(new EditTextValidator(0, edit));
      edit->setText(QString::fromUtf8(item.text ? item.text : ""));
      control = edit;
    } else {
      auto* label = new StaticTextLabel(StaticText(item.text), widget);
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      const std::uint32_t type = item.style & SS_TYPEMASK;
      Qt::Alignment horizontal = type == SS_CENTER ? Qt::AlignHCenter
                                 : type == SS_RIGHT ? Qt::AlignRight
                                                    : Qt::AlignLeft;
      label->setAlignment(horizontal | Qt::AlignTop);
      // Read as one text: a line break is only where the control breaks it.
      label->setAccessibleName(label->text().replace(QLatin1String("\r\n"), QLatin1String(" ")).replace('\n', ' '));
      control = label;
    }
    classic.push_back(control);
    control->setGeometry(place.translated(client));
    control->setVisible(item.style & WS_VISIBLE);
  }
  KeepClassic(classic);
}

}  // namespace

int Dialog::Execute() {
  Impl& d = *impl_;
  const DialogTemplate* t = FindDialogTemplate(d.templateName.c_str());
  if (!t || d.handle) return -1;
  auto* widget = static_cast<QDialog*>(WindowBridge::EnsureWidget(this));
  if (!widget) return -1;

  DialogBaseUnits units = DialogUnits();
  // Where the program draws the frame, the dialog's window is the whole
  // classic frame, the client area inside it.
  const bool drawn = DrawsOwnTitleBars();
  widget->setWindowFlags(FrameFlags(t->style, Qt::Dialog) | (drawn ? Qt::FramelessWindowHint : Qt::Widget));
  widget->setWindowTitle(FromWindows1252(t->caption));
  QSize client(ToPixels(t->width, units.x, 4), ToPixels(t->height, units.y, 8));
  // The template places the frame relative to the owner's client origin;
  // the client area sits inside it as in a classic frame.
  QPoint origin;
  QWidget* ownerWidget = d.parent ? WindowBridge::Of(d.parent).widget.data() : nullptr;
  if (ownerWidget) origin = ownerWidget->mapToGlobal(QPoint(0, 0));
  origin += QPoint(ToPixels(t->x, units.x, 4), ToPixels(t->y, units.y, 8));
  const QPoint offset = ClientOffset(t->style);
  if (drawn) {
    widget->setGeometry(QRect(origin, client + FrameExtra(t->style)));
  } else {
    widget->setGeometry(QRect(origin + offset, client));
  }
  widget->setFixedSize(widget->size());
  BuildControls(this, widget, *t, units, drawn ? offset : QPoint());
  if (drawn) WindowFrame::Add(widget, t->style);

  d.handle = RegisterWindow(widget, this);
  d.ended = false;
  d.endCode = 0;
  SetupWindow();

  auto* ownerPainting = qobject_cast<WindowWidget*>(ownerWidget);
  if (ownerPainting) ownerPainting->inputEnabled = false;
  widget->setWindowModality(Qt::ApplicationModal);
  if (!d.ended) widget->exec();
  if (ownerPainting) ownerPainting->inputEnabled = true;

  UnregisterWindow(d.handle);
  d.handle = 0;
  if (QWidget* gone = d.widget) {
    if (auto* owned = dynamic_cast<OwnedWidget*>(gone)) owned->owner = nullptr;
    delete gone;
  }
  return d.ended ? d.endCode : 2;
}

void Dialog::EndDialog(int code) {
  impl_->ended = true;
  impl_->endCode = code;
  if (auto* widget = qobject_cast<QDialog*>(impl_->widget.data())) widget->done(code);
}

void Dialog::Ok() {
  if (CanClose()) EndDialog(IDOK);
}

void Dialog::Cancel() { EndDialog(IDCANCEL); }
