#pragma once

class QObject;

// Where the start-up's time goes. With BRONTAVIA_TRACE_STARTUP set, each
// step writes one line to standard error:
//
//     startup    31.4 ms  first paint
//
// counted from BRONTAVIA_TRACE_ORIGIN_NS (the steady clock's reading, in
// nanoseconds, when whoever started the process started it: bench_startup
// sets it, so the time before main counts too), else from the first step.
// Without the variable every call returns at once.
namespace startuptrace {

bool enabled();
void mark(const char *step);
// Marks `step` when the widget paints next (the first time: "first paint").
// It watches for the paint event alone, so the trace needs nothing of the
// widgets module and any layer may mark its steps.
void watchFirstPaint(QObject *widget, const char *step = "first paint");

} // namespace startuptrace
