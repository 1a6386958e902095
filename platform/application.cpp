/*
 * Keeps the process-wide message pump and failure handler behind one mutex. Each reader copies the
 * hook while holding the lock and calls the copy after releasing it, so a hook that replaces hooks
 * cannot deadlock on the non-recursive mutex.
 */
#include "platform/application.h"

#include <iostream>
#include <mutex>

#include "platform/exceptions.h"
#include "platform/thread.h"

namespace zazav {

namespace {

struct THooks {
  std::mutex mutex;
  TMessagePump pump;
  TExceptionHandler exceptionHandler;
};

THooks& Hooks() {
  static THooks hooks;
  return hooks;
}

}  // namespace

void SetMessagePumpHook(TMessagePump pump) {
  std::lock_guard lock(Hooks().mutex);
  Hooks().pump = std::move(pump);
}

bool ProcessMessages() {
  TMessagePump pump;
  {
    std::lock_guard lock(Hooks().mutex);
    pump = Hooks().pump;
  }
  if (pump) return pump();
  if (IsMainThread()) CheckSynchronize(0);
  return true;
}

void SetApplicationExceptionHandler(TExceptionHandler handler) {
  std::lock_guard lock(Hooks().mutex);
  Hooks().exceptionHandler = std::move(handler);
}

// The first rethrow only tests the type. An EAbort ends here, and any other failure goes on to the
// handler, or to standard error when no handler is set.
void HandleApplicationException(std::exception_ptr failure) {
  if (failure == nullptr) return;
  try {
    std::rethrow_exception(failure);
  } catch (const EAbort&) {
    return;
  } catch (...) {
  }
  TExceptionHandler handler;
  {
    std::lock_guard lock(Hooks().mutex);
    handler = Hooks().exceptionHandler;
  }
  if (handler) {
    handler(failure);
    return;
  }
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    std::cerr << "zazav: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "zazav: unknown failure\n";
  }
}

}  // namespace zazav
