#pragma once

#include "foundation/VString.h"

// The texts of a build: the messages it logs while it runs and the keywords,
// names and extensions it compares with model texts and file names. Messages
// are format texts for VString::Format.

// Messages, in the order in which a build can log them.
extern const VString BuildMsgNoProfiles;
extern const VString BuildMsgGenerating;
extern const VString BuildMsgNoScribant;
extern const VString BuildMsgPrefixIgnored;
extern const VString BuildMsgNoClass;
extern const VString BuildMsgNoAppClass;
extern const VString BuildMsgModuleNotFound;
extern const VString BuildMsgFailedTemplate;
extern const VString BuildMsgDeleting;
extern const VString BuildMsgCanNotSave;
extern const VString BuildMsgReportStored;
extern const VString BuildMsgLaunching;
extern const VString BuildMsgMoreDetails;
extern const VString BuildMsgPostProcessFailed;
extern const VString BuildMsgDone;
extern const VString BuildMsgAborted;

// Keywords, names and extensions (the module extension and type are
// VBuilderModule::ModuleExt and ModuleType).
extern const VString BuildKeyTrue;
extern const VString BuildKeyFalse;
extern const VString BuildKeyClass;
extern const VString BuildKeyNull;
extern const VString BuildKeyOnGet;
extern const VString BuildKeyOnSet;
extern const VString BuildKeyMetricSeparator;
extern const VString BuildKeyScribant;
extern const VString BuildKeyTemplateExt;
