#pragma once

#include "assistants/VAssistantEntries.h"
#include "foundation/VFile.h"

class VStringList;

// Names that settings of a project refer to. Each ignores its type text and
// path; the shell gives the open project.
V_ASSISTANT_PROVIDER(AssistantProfileProvider);
V_ASSISTANT_PROVIDER(AssistantLanguageProvider);
// Multi-choice: "[", the ticked styles joined by ", ", "]".
V_ASSISTANT_PROVIDER(AssistantStylesProvider);
// Multi-choice: "true", ticked profiles, or "false" when none is ticked.
V_ASSISTANT_PROVIDER(AssistantGeneratorProvider);
// The classes that derive from "Core::Root" for the shell's profile, the
// root itself left out.
V_ASSISTANT_PROVIDER(AssistantApplicationClassProvider);
// The platform packages below the program's "Platforms" folder.
V_ASSISTANT_PROVIDER(AssistantPlatformProvider);
// Constants of type "color" or "string", their Default value as second line.
V_ASSISTANT_PROVIDER(AssistantColorProvider);
V_ASSISTANT_PROVIDER(AssistantStringProvider);
// The installed scalable font families, each drawn as a sample.
V_ASSISTANT_PROVIDER(AssistantFontNameProvider);

// The module file that makes a folder a platform package.
extern const VString PlatformPackageModule;

// Adds the packages in and below the folder, named by their folder below
// platforms with "." between the parts. The search ends at a package, and
// follows no link back into a folder it is inside. A missing folder throws
// VFile::VFileError.
void ScanPlatformPackages(const VFile& folder, VAssistantEntries* list, const VFile& platforms);
void ScanPlatformPackages(const VFile& folder, VAssistantEntries* list);
// The platform provider over another "Platforms" folder; a new list is the
// caller's.
VAssistantEntries* AddPlatformPackages(const VFile& platforms, VAssistantEntries* list);

// The family names of the installed scalable fonts, each once; the caller
// deletes the list. Raster-only fonts have no sample to draw and are left out.
VStringList* GetInstalledFontNames();
