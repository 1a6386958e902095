// The application object and its one handler for errors that reach an event handler.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <string>

#include "platform/exceptions.h"

class QWidget;

namespace zazav {

// The text the user is shown for an error.
QString ErrorMessageText(const std::exception_ptr& error);

// The text the user is shown when a file cannot be written: a sentence naming the file, with the
// system's reason from the stream's message ("Cannot create file \"x\". reason") in parentheses.
QString SaveFailureText(const QString& fileName, const std::string& streamMessage);

// The application-level handler: shows the error's message in a message box over parent (the
// active window when null). Never throws.
void HandleException(const std::exception_ptr& error, QWidget* parent = nullptr);

// Runs an event handler's work; an exception leaving it goes to HandleException.
template <class Work>
void RunGuarded(QWidget* parent, Work&& work) noexcept {
  try {
    work();
  } catch (...) {
    HandleException(std::current_exception(), parent);
  }
}

// Lends the libraries the application's event loop: calls queued with TThread::Synchronize run
// from the loop (each queue wakes it), long waits on the user-interface thread pump it, and
// failures that reach the top of a painter's event go to HandleException. Called once the
// application object exists.
void InstallEventLoopHooks();

// The application: every event is delivered inside the application-level handler, so that no
// exception leaves the event loop.
class TZazavApplication : public QApplication {
 public:
  TZazavApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace zazav
