#pragma once

#include <QImage>
#include <QSize>

// What the test sees of the live prototyper window. Apart from the test,
// because the engine's prototype headers and the editor's headers disagree
// on Qt's keywords.
bool IsPrototypeShown();
QSize GetPrototypeScreenSize();
QImage GrabPrototype();
void ClosePrototype();
