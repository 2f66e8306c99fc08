/*
 * Gives the main frame two functions that run the project dialogs modally, with the frame as
 * parent. They return true and write their output arguments only when the dialog ends with OK;
 * otherwise the caller's files stay as they were.
 */
#include "projectdlg/VProjectDialogs.h"

#include "frame/VMainFrame.h"
#include "projectdlg/VNewProjectDialog.h"
#include "projectdlg/VOpenExampleDialog.h"

void InstallProjectDialogs(VMainFrame& frame) {
  VMainFrame* owner = &frame;
  frame.GetDialogs().newProject = [owner](VFile& templateFile, VFile& destination) {
    VNewProjectDialog dialog(owner);
    if (dialog.DoModal() != VDialog::IdOk) return false;
    templateFile = dialog.TemplateFile;
    destination = VFile(dialog.ProjectFolder);
    return true;
  };
  frame.GetDialogs().openExample = [owner](VFile& project) {
    VOpenExampleDialog dialog(owner);
    if (dialog.DoModal() != VDialog::IdOk) return false;
    project = dialog.ProjectFile;
    return true;
  };
}
