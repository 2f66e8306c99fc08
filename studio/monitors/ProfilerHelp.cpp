/*
 * Asks the nearest prototyper shell for a row's help keyword, beginning with the given shell.
 */
#include "monitors/ProfilerHelp.h"

#include "shells/VProtoShell.h"

void GetProfilerHelpContext(VShell* shell, int row, VString& out) {
  for (VShell* s = shell; s; s = s->GetSuperShell())
    if (auto* proto = dynamic_cast<VProtoShell*>(s)) {
      proto->GetHelpContext(row, out);
      return;
    }
}
