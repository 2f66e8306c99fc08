/*
 * Factories that hand out tests as plain QObject pointers, so callers need no test classes.
 */
#pragma once

#include <QObject>

QObject* NewSplashTest();
QObject* NewApplicationTest();
QObject* NewFrameTest();
QObject* NewProjectTest();
QObject* NewCommandTest();
QObject* NewDockTest();
QObject* NewBarsTest();
QObject* NewEditRouteTest();
QObject* NewComboTest();
QObject* NewInspectorDockTest();
