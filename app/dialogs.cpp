/*
 * Implements the standard Qt functions that TDialogs starts with, and turns bar-separated file
 * filters into Qt's form. Each Standard function builds a modal box or dialog on the stack, runs
 * it with exec, and turns the button pressed into a plain return value. Dialogs() keeps them in
 * one static table whose fields a caller may overwrite one by one. The message boxes share
 * SetUpBox, so each one has the application name as its title and shows its text as plain text.
 */
#include "app/dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>

namespace zazav {

namespace {

// A message box of the program's title with text as it stands: texts may quote a file name or a
// web page.
void SetUpBox(QMessageBox& box, const QString& text, QMessageBox::Icon icon) {
  box.setWindowTitle(QApplication::applicationName());
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  box.setIcon(icon);
}

void StandardMessage(QWidget* parent, const QString& text) {
  QMessageBox box(parent);
  SetUpBox(box, text, QMessageBox::NoIcon);
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

QStringList StandardOpenFileNames(QWidget* parent, const QString& filter, const QString& folder) {
  return QFileDialog::getOpenFileNames(parent, QString(), folder, filter);
}

bool StandardAsk(QWidget* parent, const QString& text) {
  QMessageBox box(parent);
  SetUpBox(box, text, QMessageBox::Question);
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  // No is the default button, so pressing Enter alone never answers yes.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

TSaveAnswer StandardAskSave(QWidget* parent, const QString& text) {
  QMessageBox box(parent);
  SetUpBox(box, text, QMessageBox::Question);
  QPushButton* save =
      box.addButton(QCoreApplication::translate("zazav", "저장"), QMessageBox::AcceptRole);
  QPushButton* dontSave = box.addButton(QCoreApplication::translate("zazav", "저장 안 함"),
                                        QMessageBox::DestructiveRole);
  QPushButton* cancel =
      box.addButton(QCoreApplication::translate("zazav", "취소"), QMessageBox::RejectRole);
  // Enter picks save. Esc and the close button go to the escape button, cancel, so a closed box
  // ends in Cancel below.
  box.setDefaultButton(save);
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == save) return TSaveAnswer::Save;
  if (box.clickedButton() == dontSave) return TSaveAnswer::DontSave;
  // Anything but the save or don't-save button, including Esc and closing the box, is Cancel.
  return TSaveAnswer::Cancel;
}

QString StandardSaveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(filter);
  dialog.setDefaultSuffix(defaultSuffix);
  // A cancelled dialog, or an accepted one with no selection, gives an empty string, which callers
  // take as cancel.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

bool StandardConfirmReport(QWidget* parent, const QString& title, const QString& report) {
  QDialog dialog(parent);
  dialog.setWindowTitle(QApplication::applicationName());
  auto* heading = new QLabel(title, &dialog);
  heading->setTextFormat(Qt::PlainText);
  heading->setWordWrap(true);
  auto* lines = new QPlainTextEdit(report, &dialog);
  lines->setReadOnly(true);
  lines->setLineWrapMode(QPlainTextEdit::NoWrap);
  // As tall as the lines need, within two thirds of the screen.
  const QFontMetrics metrics(lines->font());
  // One row per newline, plus one for the last line and one spare. For example, "a\nb\nc" has two
  // newlines, so it gives 4 rows.
  const int rows = static_cast<int>(report.count(QLatin1Char('\n'))) + 2;
  // The height cap is 480 pixels only when Qt reports no primary screen.
  int most = 480;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // For example, an available height of 1040 pixels gives a cap of 693.
    most = screen->availableGeometry().height() * 2 / 3;
  }
  int widest = 0;
  for (const QString& line : report.split(QLatin1Char('\n'))) {
    widest = std::max(widest, metrics.horizontalAdvance(line));
  }
  // The width is the widest line's advance plus 40, at most 900. The height is rows times the line
  // spacing plus 12, at most `most`. Past these caps the read-only editor scrolls, since line
  // wrapping is off.
  lines->setMinimumSize(std::min(widest + 40, 900),
                        std::min(rows * metrics.lineSpacing() + 12, most));
  auto* buttons = new QDialogButtonBox(&dialog);
  QPushButton* save = buttons->addButton(QCoreApplication::translate("zazav", "저장"),
                                         QDialogButtonBox::AcceptRole);
  buttons->addButton(QCoreApplication::translate("zazav", "취소"), QDialogButtonBox::RejectRole);
  save->setDefault(true);
  // The box's accept and reject roles become the dialog's result, which exec returns below.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(heading);
  layout->addWidget(lines, 1);
  layout->addWidget(buttons);
  // Save is both the default button and the focus, so Enter confirms the report.
  save->setFocus();
  return dialog.exec() == QDialog::Accepted;
}

QColor StandardPickColor(QWidget* parent, const QColor& initial) {
  return QColorDialog::getColor(initial, parent);
}

bool StandardAskNumber(QWidget* parent, const QString& title, const QString& label, int low,
                       int high, int& value) {
  bool ok = false;
  // value is both the starting number and the result. It is overwritten only when the user
  // confirms, so on cancel the caller's number stays as it was.
  const int answer = QInputDialog::getInt(parent, title, label, value, low, high, 1, &ok);
  if (ok) value = answer;
  return ok;
}

}  // namespace

TDialogs& Dialogs() {
  // One table, built on the first call. Assigning a field through the returned reference changes
  // the function that every later caller gets.
  static TDialogs dialogs{StandardMessage,   StandardOpenFileNames, StandardSaveFileName,
                          StandardAsk,       StandardAskSave,       StandardConfirmReport,
                          StandardPickColor, StandardAskNumber};
  return dialogs;
}

QString QtFileFilter(const QString& barFilter) {
  // Parts alternate between description and patterns. A last description with no pattern part
  // after it is dropped by the i + 1 < size test.
  const QStringList parts = barFilter.split(QLatin1Char('|'));
  QStringList entries;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    const qsizetype paren = description.indexOf(QLatin1Char('('));
    // The description's own parenthesised list is cut off and rebuilt from the pattern part, so
    // the shown list always matches what is filtered.
    if (paren >= 0) description.truncate(paren);
    description = description.trimmed();
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    patterns.removeDuplicates();
    // For example, "Bitmap (*.bmp)|*.bmp;*.bmp" becomes "Bitmap (*.bmp)", with the duplicate
    // removed and the patterns separated by spaces.
    entries << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')');
  }
  // Qt's dialogs split filters on ";;". Input with fewer than two parts gives an empty string.
  return entries.join(QStringLiteral(";;"));
}

}  // namespace zazav
