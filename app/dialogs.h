// The application's modal questions to the user, behind replaceable functions: the windows call
// these, and a program that drives the windows without a user (the tests) installs its own.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class QWidget;

namespace zazav {

// The answers to whether an unsaved piece of work is to be saved first.
enum class TSaveAnswer { Save, DontSave, Cancel };

struct TDialogs {
  // Shows text in a message box with an OK button.
  void (*ShowMessage)(QWidget* parent, const QString& text);
  // Asks for picture files to open, one or several, starting in folder (the dialog's own choice
  // when empty); filter is in Qt's "Description (*.a *.b);;..." form. Empty when the user
  // cancels.
  QStringList (*OpenFileNames)(QWidget* parent, const QString& filter, const QString& folder);
  // Asks for a file to save to, proposing defaultSuffix; empty when the user cancels.
  QString (*SaveFileName)(QWidget* parent, const QString& filter, const QString& defaultSuffix);
  // Asks a yes-or-no question; true for yes. No is the default answer.
  bool (*Ask)(QWidget* parent, const QString& text);
  // Asks whether to save unsaved work before it goes: 저장 (the default), 저장 안 함 or 취소
  // (also Esc and the dialog's close button).
  TSaveAnswer (*AskSave)(QWidget* parent, const QString& text);
  // Shows report (lines of plain text) under title before something is saved, with 저장 (the
  // default) and 취소 (also Esc); true for 저장.
  bool (*ConfirmReport)(QWidget* parent, const QString& title, const QString& report);
  // Asks for a colour, starting from initial; an invalid colour when the user cancels.
  QColor (*PickColor)(QWidget* parent, const QColor& initial);
  // Asks for a whole number from low to high, starting from value; false when the user cancels.
  bool (*AskNumber)(QWidget* parent, const QString& title, const QString& label, int low, int high,
                    int& value);
};

// The functions in use; they start as the standard Qt dialogs.
TDialogs& Dialogs();

// A filter of description|pattern pairs separated by bars ("GIF Image (*.gif)|*.gif") in the
// form Qt's file dialogs take ("GIF Image (*.gif)"): each description keeps its text before any
// parenthesised part and gets its own patterns, separated by spaces.
QString QtFileFilter(const QString& barFilter);

}  // namespace zazav
