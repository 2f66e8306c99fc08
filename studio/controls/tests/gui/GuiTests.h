#pragma once

#include <QObject>

// The GUI test classes, run one after another by main.
QObject* NewDrawingHelpersTest();
QObject* NewDialogTest();
QObject* NewButtonTest();
QObject* NewListBoxTest();
QObject* NewCheckListComboTest();
QObject* NewPopupAndImageButtonTest();
QObject* NewListCtrlTest();
QObject* NewSearchEditTest();
QObject* NewColorCtrlTest();
QObject* NewTabListTest();
QObject* NewTabCtrlTest();
QObject* NewDropTest();
QObject* NewSplitterTest();
QObject* NewToolBarTest();
QObject* NewBarChartTest();
QObject* NewComboButtonTest();
