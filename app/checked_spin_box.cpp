#include "app/checked_spin_box.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>

namespace zazav {

TCheckedSpinBox::TCheckedSpinBox(QWidget* parent) : QSpinBox(parent) {
  connect(lineEdit(), &QLineEdit::textChanged, this, [this] { ShowState(); });
  // A value set by the program rewrites the text with the line edit's signals blocked.
  connect(this, &QSpinBox::valueChanged, this, [this] { ShowState(); });
}

void TCheckedSpinBox::SetValue(int value) {
  setValue(value);
  ShowState();  // also when the value was already this one and only the text was refused
}

bool TCheckedSpinBox::TextAccepted() const {
  QString text = lineEdit()->text();
  int pos = 0;
  return validate(text, pos) == QValidator::Acceptable;
}

QString TCheckedSpinBox::RangeText() const {
  return tr("%1부터 %2까지").arg(minimum()).arg(maximum());
}

void TCheckedSpinBox::ShowState() {
  QPalette pal = palette();
  pal.setColor(QPalette::Text, TextAccepted() ? QPalette().color(QPalette::Text) : Qt::red);
  setPalette(pal);
  setToolTip(TextAccepted() ? QString() : RangeText());
}

void TCheckedSpinBox::focusOutEvent(QFocusEvent* event) {
  if (TextAccepted()) {
    QSpinBox::focusOutEvent(event);
    return;
  }
  // The base would put the previous value back: the text stays, refused where it stands.
  QWidget::focusOutEvent(event);
  ShowState();
  QToolTip::showText(mapToGlobal(QPoint(0, height())), RangeText(), this);
}

void TCheckedSpinBox::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !TextAccepted()) {
    ShowState();
    QToolTip::showText(mapToGlobal(QPoint(0, height())), RangeText(), this);
    event->accept();
    return;
  }
  QSpinBox::keyPressEvent(event);
}

}  // namespace zazav
