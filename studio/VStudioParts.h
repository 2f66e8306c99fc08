#pragma once

#include "assistants/VInspectorAssistants.h"
#include "codeinsp/VCodeInspector.h"
#include "frame/VMainFrame.h"
#include "inspector/VInspector.h"
#include "projectdlg/VProjectDialogs.h"
#include "welcome/VWelcome.h"

// What must be known before the frame is made: the tool windows it builds
// through factories and the value assistants, so that the first rows of a
// project opened at start-up have their buttons.
inline void InstallStudioFactories() {
  InstallCodeInspector();
  InstallInspector();
  RegisterInspectorAssistants();
}

// The windows and dialogs above the frame, plugged into it before a project
// opens: the program and whatever drives it as the program does call this.
inline void InstallStudioParts(VMainFrame2& frame) {
  InstallProjectDialogs(frame);
  InstallWelcome(frame);
}
