#pragma once

#include <QObject>

// The GUI test classes, run one after another by main.
QObject* NewShortInfoTest();
QObject* NewMembersListTest();
QObject* NewPropertiesListTest();
QObject* NewPropertiesListExTest();
QObject* NewInspectorWindowTest();
