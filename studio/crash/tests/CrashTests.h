/*
 * Makes the crash test objects that main runs and owns.
 */
#pragma once

#include <QObject>

QObject* NewCrashReportTest();
QObject* NewIntrinsicsConfirmationTest();
