// A spin box that never changes what the user typed behind their back: a value out of its range
// stays as typed and is shown refused (red, with the range), instead of quietly going back to the
// previous value.
#pragma once

#include <QSpinBox>

namespace zazav {

class TCheckedSpinBox : public QSpinBox {
  Q_OBJECT

 public:
  explicit TCheckedSpinBox(QWidget* parent = nullptr);

  // setValue, and the text shown accepted or refused by what it then is.
  void SetValue(int value);
  // Whether the typed text is a value of the range.
  bool TextAccepted() const;
  // "90부터 999까지": the range, for messages and the refusal's tip.
  QString RangeText() const;

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowState();
};

}  // namespace zazav
