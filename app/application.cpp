/*
 * Turns errors into messages for the user and keeps them inside the event loop. ErrorMessageText
 * rethrows a stored exception to choose its text by type, and HandleException shows that text in a
 * message box. TZazavApplication::notify and the hooks from InstallEventLoopHooks send their
 * failures to HandleException.
 */
#include "app/application.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>
#include <new>

#include "app/dialogs.h"
#include "banner/picture_file.h"
#include "platform/application.h"
#include "platform/thread.h"

namespace zazav {

QString ErrorMessageText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const EPictureError& e) {
    return QCoreApplication::translate("zazav", "이미지를 읽을 수 없습니다.\n\n%1\n%2")
        .arg(QString::fromStdString(e.FileName()), QString::fromStdString(e.Reason()));
  } catch (const std::bad_alloc&) {
    return QCoreApplication::translate("zazav", "메모리가 부족합니다.");
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QCoreApplication::translate("zazav", "알 수 없는 오류가 발생했습니다.");
  }
}

QString SaveFailureText(const QString& fileName, const std::string& streamMessage) {
  QString text = QCoreApplication::translate("zazav", "\"%1\" 파일을 저장할 수 없습니다.")
                     .arg(QDir::toNativeSeparators(fileName));
  // The stream's message ends in the system's reason, after the quoted file name.
  const size_t quoteEnd = streamMessage.rfind("\". ");
  // Example: "Cannot create file \"a.gif\". Permission denied" is cut after the last quote, full
  // stop and space, leaving "Permission denied" in parentheses. Without that sequence the sentence
  // stands alone.
  const std::string reason =
      quoteEnd == std::string::npos ? std::string() : streamMessage.substr(quoteEnd + 3);
  if (!reason.empty()) text += QStringLiteral(" (%1)").arg(QString::fromStdString(reason));
  return text;
}

void HandleException(const std::exception_ptr& error, QWidget* parent) {
  // The message box is shown inside the try as well, because notify and noexcept callers rely on
  // this handler never throwing.
  try {
    if (parent == nullptr) parent = QApplication::activeWindow();
    Dialogs().ShowMessage(parent, ErrorMessageText(error));
  } catch (...) {
    // Nothing is left to report to.
  }
}

void InstallEventLoopHooks() {
  SetSynchronizeWakeHook([] {
    // Posted from the painter's thread; runs on the user-interface thread.
    if (QCoreApplication* app = QCoreApplication::instance()) {
      QMetaObject::invokeMethod(
          app, [] { CheckSynchronize(0); }, Qt::QueuedConnection);
    }
  });
  SetMessagePumpHook([] {
    // Runs the pending events once, then reports false as soon as the application has begun
    // closing down.
    QCoreApplication::processEvents();
    return !QCoreApplication::closingDown();
  });
  SetApplicationExceptionHandler([](std::exception_ptr failure) { HandleException(failure); });
}

TZazavApplication::TZazavApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TZazavApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    HandleException(std::current_exception());
    // After the error is reported, the event counts as not handled.
    return false;
  }
}

}  // namespace zazav
