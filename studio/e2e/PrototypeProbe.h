#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// What the test sees of the live prototyper window. Apart from the test,
// because the engine's prototype headers and the editor's headers disagree
// on Qt's keywords.
bool IsPrototypeShown();
QSize GetPrototypeScreenSize();
QImage GrabPrototype();
// Waits until the prototype's tick ran twice more, one of them an update of
// its screen, however long a loaded machine takes; false when it never did.
bool WaitPrototypeTicks();
void ClosePrototype();
class QWidget;
class VMainFrame;
QWidget* GetPrototypeWindow();
// The statement the prototype is halted at as "path:line:column",
// with ":end" at the stop after its last statement; empty while it runs.
QString GetHaltedStatement(const VMainFrame* frame);
