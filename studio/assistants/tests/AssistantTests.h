/*
 * Factories that hand out each assistant test as a plain QObject.
 */
#pragma once

class QObject;

QObject* NewThumbnailTest();
QObject* NewFrameTest();
QObject* NewListBoxTest();
QObject* NewScopeAssistantTest();
QObject* NewValueAssistantTest();
QObject* NewChooserTest();
