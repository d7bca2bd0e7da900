#pragma once

class QWidget;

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
// Marks "first paint" when the widget paints for the first time.
void watchFirstPaint(QWidget *widget);

} // namespace startuptrace
