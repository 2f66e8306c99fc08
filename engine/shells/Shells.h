#pragma once

// The shells: the model side of the studio's panels, their commands and the
// courier that carries members between editors.
#include "shells/VCmd.h"
#include "shells/VCodeScope.h"
#include "shells/VAttrAdapter.h"
#include "shells/VAttrItem.h"
#include "shells/VAttrsEnumIfc.h"
#include "shells/VCore.h"
#include "shells/VCourier.h"
#include "shells/VEntityShell.h"
#include "shells/VMemberCmds.h"
#include "shells/VMemberDescr.h"
#include "shells/VMembersEnum.h"
#include "shells/VMembersEnumIfc.h"
#include "shells/VRefactoring.h"
#include "shells/VSelectShell.h"
#include "shells/VSetShell.h"
#include "shells/VShell.h"
#include "shells/VShellLocator.h"
#include "shells/VTemplatesShell.h"
#include "shells/VValueAdapters.h"
