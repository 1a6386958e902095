// What the program's event loop lends the libraries: pumping its pending events while a
// long-running call waits on the user-interface thread, and the one place that reports a failure
// nobody else can catch. A GUI sets both hooks at start-up; headless programs keep the defaults.
#pragma once

#include <exception>
#include <functional>

namespace zazav {

// Processes the events waiting in the user-interface loop, once, without blocking. Returns false
// when a request to quit the program was among them: the hook must then leave that request in
// place (post it again with the same exit code) so that the loop still ends, and the caller gives
// up what it was doing. Returns true otherwise.
using TMessagePump = std::function<bool()>;

// Replaces the pump (an empty function restores the default). Set it on the main thread before
// anything uses it.
void SetMessagePumpHook(TMessagePump pump);

// Runs the pump. The default, without a hook, runs the calls queued with TThread::Synchronize
// when called on the main thread, and nothing on other threads; it always returns true.
bool ProcessMessages();

// Reports a failure that reached the top of an event or of a thread's end handler. The GUI shows
// the message in a box; the default writes "zazav: MESSAGE" to standard error. The silent abort
// (EAbort) is never reported.
using TExceptionHandler = std::function<void(std::exception_ptr failure)>;
void SetApplicationExceptionHandler(TExceptionHandler handler);
void HandleApplicationException(std::exception_ptr failure);

}  // namespace zazav
