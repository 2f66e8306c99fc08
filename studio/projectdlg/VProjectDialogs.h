#pragma once

class VMainFrame;

// Puts the new project and open example dialogs behind the frame's commands.
void InstallProjectDialogs(VMainFrame& frame);
