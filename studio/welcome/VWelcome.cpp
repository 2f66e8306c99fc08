/*
 * Connects the frame to the welcome dialog, the update check and the tile download by filling its
 * hooks. The hooks that need the frame hold it through a QPointer, since they can run after it is
 * gone.
 */
#include "welcome/VWelcome.h"

#include <QPointer>

#include "frame/VMainFrame.h"
#include "frame/VQtText.h"
#include "frame/VStudioSettings.h"
#include "welcome/VUpdateCheck.h"
#include "welcome/VWelcomeContent.h"
#include "welcome/VWelcomeDialog.h"

namespace {
bool ChecksOn() { return VStudioSettings::GetProfileInt("CheckForUpdates", 1) != 0; }
}  // namespace

void InstallWelcome(VMainFrame& frame) {
  QPointer<VMainFrame> owner(&frame);
  frame.SetWelcomeHook([owner](const QStringList& recent) {
    if (owner) VWelcomeDialog::Show(owner, recent);
  });
  frame.GetDialogs().closeWelcome = [] {
    VWelcomeDialog::SetMessage(QString());
    return VWelcomeDialog::Close();
  };
  frame.GetDialogs().welcomeMessage = [](const VString& text) { VWelcomeDialog::SetMessage(ToQString(text)); };
  frame.GetDialogs().newVersion = [owner](uint32_t running, uint32_t newest) {
    VGetServerDialog dialog(running, newest, owner);
    return dialog.DoModal();
  };
  if (QTimer* timer = frame.GetTimer(VMainFrame::TimerUpdateCheck))
    QObject::connect(timer, &QTimer::timeout, &frame, [owner] {
      // Read at each timeout, so a changed setting counts without a restart.
      if (!ChecksOn()) return;
      StartUpdateCheck([owner](uint32_t local, uint32_t remote) {
        // The check has no parent and answers later, possibly after the frame was destroyed.
        if (owner) owner->OnUpdateCheckResult(local, remote);
      });
    });
  // Tiles left by an earlier download are taken over before the new one writes to the same .tmp
  // names.
  if (ChecksOn() && GetContentServer().isValid()) {
    PromoteWelcomeTiles();
    StartWelcomeDownload();
  }
}
