// Console output, fatal runtime errors, the debugger line protocol, fault
// signals and the base of everything thrown.
//
// A fatal error prints "Kelvaran Runtime Error : " and its message on standard
// output, then runs the debugger protocol on standard error and standard
// input; with no debugger attached, input is empty and the process ends with
// status -1. Nothing here ever resumes the code that failed.
//
// Every end of the process goes through EndProcess, which first runs the
// shutdown steps that the layers above registered (close the audio device,
// the open files, the window), newest first, so that the libraries under the
// program see an orderly end on the close button and a fatal error alike.
#pragma once

#include <cstdint>

#include "runtime/gc.h"
#include "runtime/string.h"

// The base of everything thrown. Thrown and caught as ThrowableObject*.
class ThrowableObject : public Object {};

// Describes the current call stack for the debugger; nothing sets it.
extern const char* stackInfoText;

// UTF-8 of text and a line feed on standard output, flushed.
void PrintLine(const String& text);
// UTF-8 of text and a line feed on standard error, flushed: what a player
// should be told even when nothing is drawn.
void PrintErrorLine(const String& text);
// Each unit's low byte and a line feed on standard error, flushed.
void WriteDebugLine(const String& text);
// The framework's runtime error. An empty message ends the process with 0.
[[noreturn]] void RaiseError(const String& message);
// Reports a fatal error given as a narrow text; never returns.
[[noreturn]] void ReportFatal(const char* text);
// stackInfoText and a line feed when set and not empty; else empty.
String CallStackText();
// The debugger line protocol; returns only on a resume command.
void DebuggerStop();
// Handler for the fault signals 11, 4 and 8.
void OnSignal(int number);
// The base behaviour of the host's uncaught-exception report; never returns.
[[noreturn]] void ReportUncaughtBase();

// Registers work to run before the process ends; registering the same step
// again changes nothing. Steps must not allocate collected objects.
void AddShutdownStep(void (*step)());
// Runs every registered step not yet run, newest first. A step that ends the
// process itself (a fault inside it) does not run the rest again.
void RunShutdownSteps();
// RunShutdownSteps, then ends the process with the status.
[[noreturn]] void EndProcess(int status);
