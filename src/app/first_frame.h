#pragma once

#include <QCoro/QCoroTask>

#include <chrono>

class QWidget;

// Resumes once a shown window has been painted, so that the work after it
// (reading the settings and the keychain, starting the font database) does
// not hold back the moment its user sees it. A window the platform never
// draws (minimised, or on a display that has gone) stops waiting after
// `patience`.
QCoro::Task<void> firstFrame(QWidget *window, std::chrono::milliseconds patience);
