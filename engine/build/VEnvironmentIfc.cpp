/*
 * Resolves a relative file name by probing a fixed series of folders for an existing plain file; a
 * directory of that name does not count as a hit.
 */
#include "build/VEnvironmentIfc.h"

#include "foundation/VModule.h"

namespace {

bool IsFile(const VFile& file) { return file.Exists() && !file.IsDirectory(); }

}  // namespace

VFile VEnvironmentIfc::GetFile(const VFile& name, VTag*) {
  const VString& text = name.GetPath();
  if (text.Length() == 0 || name.IsFullPath()) return name;
  if (text[0] == u'$') {
    VFile below = VFile(text.Middle(1, text.Length() - 1)).AbsoluteTo(VModule::GetExePath());
    return IsFile(below) ? below : name;
  }

  VString project = GetProjectFile().GetDirectory();
  if (project.Length() != 0) {
    VFile beside = name.AbsoluteTo(VFile(project));
    if (IsFile(beside)) return beside;
  }

  // Up from the package folder; "Platforms" is the last folder searched.
  const VFile top = VModule::GetMainPath();
  VFile folder = VModule::GetPlatformPath(GetPlatform());
  // A platform folder outside top never equals it, so the length test ends the climb once the path
  // is shorter than top's.
  while (folder.GetPath().Length() >= top.GetPath().Length()) {
    VFile candidate = name.AbsoluteTo(folder);
    if (IsFile(candidate)) return candidate;
    if (folder == top) break;
    folder = VFile(folder.GetDirectory());
  }
  return name;
}
