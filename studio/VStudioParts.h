#pragma once

#include "codeinsp/VCodeInspector.h"
#include "frame/VMainFrame.h"
#include "projectdlg/VProjectDialogs.h"
#include "welcome/VWelcome.h"

// The windows and dialogs above the frame, plugged into it before a project
// opens: the program and whatever drives it as the program does call this.
inline void InstallStudioParts(VMainFrame2& frame) {
  InstallProjectDialogs(frame);
  InstallCodeInspector(frame);
  InstallWelcome(frame);
}
