#pragma once

#include <QObject>

// The GUI test classes, run one after another by main.
QObject* NewEditorFactoryTest();
QObject* NewEditorTabTest();
QObject* NewFrameTabRowTest();
