#pragma once

#include "foundation/VString.h"
#include "model/VPath.h"

class QLineEdit;
class VShell;

// Fills PopupAssistants and DialogAssistants with the Inspector's value
// assistants, in their binding order, and hands the property grid the
// lookup and the opener that use them. Once per program: a later call
// changes nothing.
void RegisterInspectorAssistants();

// What a row of that type offers: the property grid's list bit when the
// popup registry has its key, else the dialog bit when the dialog registry
// has it, else 0.
int LookupInspectorAssistant(const VString& type, VShell* shell);
// Shows the assistant of that kind registered for the row's type over the
// edit; nothing when none is.
void OpenInspectorAssistant(int kind, QLineEdit* edit, const VString& type, const VPath& scope, VShell* shell);
