#pragma once

#include <QObject>

QObject* NewCrashReportTest();
