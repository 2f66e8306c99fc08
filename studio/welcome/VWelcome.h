#pragma once

class VMainFrame;

// Puts the welcome screen, the welcome content download and the update
// check behind the frame's hooks and its update-check timer. Nothing goes
// online unless "CheckForUpdates" is on and a content server is configured.
void InstallWelcome(VMainFrame& frame);
