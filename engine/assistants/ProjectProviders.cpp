/*
 * Lists what a project offers as a whole: profiles, languages and styles from the model's root,
 * color and string constants and application classes from its units, and, independent of the
 * project, platform packages on disk and installed fonts. Most providers only choose a kind or
 * type and leave the loop to AddRootEntities or AddConstants. Platform packages are found by Scan,
 * which descends from the Platforms folder and carries a trail of the folders above to stop at
 * links that lead back.
 */
#include "assistants/ProjectProviders.h"

#include <filesystem>
#include <memory>
#include <vector>

#include "assistants/AssistantLookups.h"
#include "assistants/VClassDerivation.h"
#include "assistants/VProviderList.h"
#include "foundation/VModule.h"
#include "foundation/VStringList.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"
#include "model/VStorage.h"
#include "shells/VShell.h"

// A folder that directly holds a file of this name is taken as a platform package.
const VString PlatformPackageModule(u"GraphicsEngine.kvi");

namespace {

const VString kTrue(u"true");
const VString kFalse(u"false");
const VString kColor(u"color");
const VString kString(u"string");
const VString kResource(u"resource");
const VString kFontClass(u"Resources::Font");

// The project's root, or null without a project.
VTag* ProjectRoot(VShell* shell) {
  VStorage* storage = shell ? shell->GetStorage() : nullptr;
  return storage ? storage->GetTree() : nullptr;
}

// Prefix and suffix go to the list wrapper and not into the names added here; the styles use them
// for "[" and "]".
VAssistantEntries* AddRootEntities(VShell* shell, VAssistantEntries* given, int id, const VString& prefix = VString(),
                                   const VString& suffix = VString()) {
  VProviderList list(given, prefix, suffix);
  VTag* root = ProjectRoot(shell);
  for (VEntity* entity = VEntity::FindNext(root, id, nullptr); entity; entity = VEntity::FindNext(root, id, entity))
    list.Add(entity->GetName(), entity->GetName(), GetEntityIdText(entity));
  return list.Release();
}

VAssistantEntries* AddConstants(VShell* shell, VAssistantEntries* given, const VString& type) {
  VProviderList list(given);
  VStorage* storage = shell ? shell->GetStorage() : nullptr;
  VTag* root = storage ? storage->GetTree() : nullptr;
  for (VUnitEntity* unit = VUnitEntity::FindNext(root, nullptr); unit; unit = VUnitEntity::FindNext(root, unit)) {
    for (VEntity* constant = VEntity::FindNext(unit, IdCONS, nullptr); constant;
         constant = VEntity::FindNext(unit, IdCONS, constant)) {
      // Blanks are removed from the stored type before the comparison, so " color " counts as
      // "color".
      if (VAttribute::Attribute(constant, AttrConstantType, VString::Empty).Trim() != type) continue;
      VString value = GetAttributeValue(constant, AttrDefault, VString::Empty);
      VString path = constant->GetPath(0);
      list->Add(std::make_unique<VAssistantEntry>(path, path, GetEntityIdText(constant), type, VString::Empty, value));
    }
  }
  return list.Release();
}

// The canonical folders from the Platforms folder down to the one scanned.
using VFolderTrail = std::vector<std::filesystem::path>;

// Adds the folder if it is a package and searches its subfolders otherwise. A package ends the
// descent, so packages nested inside another are not listed.
void Scan(const VFile& folder, VAssistantEntries* list, const VFile& platforms, VFolderTrail& trail) {
  VFile module = VFile(PlatformPackageModule).AbsoluteTo(folder);
  // A directory that happens to bear the module's name does not make a package.
  if (module.Exists() && !module.IsDirectory()) {
    // The path below the Platforms folder becomes the name, with either kind of separator turned
    // into a dot: "Vendor/Chip" is offered as "Vendor.Chip".
    VString name = VFile(folder).RelativeTo(platforms).GetPath();
    std::u16string dotted(name.View());
    for (char16_t& unit : dotted)
      if (unit == u'/' || unit == u'\\') unit = u'.';
    // The Platforms folder itself has no name to offer.
    if (!dotted.empty() && dotted != u".")
      VProviderList(list).Add(VString(dotted.data(), dotted.data() + dotted.size()));
    return;
  }
  VFiles folders;
  folders.AddSubDirectories(folder, VFile(u"*"));
  for (int i = 0; i < folders.GetCount(); ++i) {
    VFile sub = folders.At(i);
    std::error_code error;
    // Resolves links, so a folder reached by two routes compares equal. Subfolders that cannot be
    // resolved are skipped without ending the scan.
    std::filesystem::path real = std::filesystem::canonical(sub.ToHost(), error);
    if (error || !std::filesystem::is_directory(real, error)) continue;
    bool inside = false;
    // Only the folders above are compared. A link to one of them would recurse without end,
    // whereas a link to some other folder is followed and listed under the link's own path.
    for (const auto& above : trail) inside = inside || above == real;
    if (inside) continue;
    trail.push_back(real);
    Scan(sub, list, platforms, trail);
    // Has to match the push above, or a folder already left would still count as lying above its
    // siblings.
    trail.pop_back();
  }
}

}  // namespace

void ScanPlatformPackages(const VFile& folder, VAssistantEntries* list, const VFile& platforms) {
  VFolderTrail trail;
  std::error_code error;
  std::filesystem::path real = std::filesystem::canonical(folder.ToHost(), error);
  // Puts the start folder on the trail, so that a link back to it is recognized too. If it cannot
  // be resolved, the scan runs with an empty trail.
  if (!error) trail.push_back(real);
  Scan(folder, list, platforms, trail);
}

void ScanPlatformPackages(const VFile& folder, VAssistantEntries* list) {
  ScanPlatformPackages(folder, list, VModule::GetPlatformPath(VString::Empty));
}

VAssistantEntries* AddPlatformPackages(const VFile& platforms, VAssistantEntries* given) {
  VProviderList list(given);
  ScanPlatformPackages(platforms, list.Get(), platforms);
  return list.Release();
}

V_ASSISTANT_PROVIDER(AssistantProfileProvider) {
  (void)type, (void)path;
  return AddRootEntities(shell, list, IdPROF);
}

V_ASSISTANT_PROVIDER(AssistantLanguageProvider) {
  (void)type, (void)path;
  return AddRootEntities(shell, list, IdLANG);
}

V_ASSISTANT_PROVIDER(AssistantStylesProvider) {
  (void)type, (void)path;
  return AddRootEntities(shell, list, IdSTYL, u"[", u"]");
}

V_ASSISTANT_PROVIDER(AssistantGeneratorProvider) {
  VProviderList entries(list, VString::Empty, VString::Empty, kFalse);
  // Fills the list that entries holds, so the returned pointer is not needed; "true" then follows
  // the profiles.
  AssistantProfileProvider(type, path, shell, entries.Get());
  entries.Add(kTrue);
  return entries.Release();
}

V_ASSISTANT_PROVIDER(AssistantApplicationClassProvider) {
  (void)type, (void)path;
  VStorage* storage = shell ? shell->GetStorage() : nullptr;
  VProviderList entries(list);
  if (!storage) return entries.Release();
  std::unique_ptr<VClassDerivation> view = VClassDerivation::Create(storage, shell->GetProfile());
  VTag* root = storage->GetTree();
  for (VUnitEntity* unit = VUnitEntity::FindNext(root, nullptr); unit; unit = VUnitEntity::FindNext(root, unit)) {
    for (VEntity* cls = VEntity::FindNext(unit, IdCLAS, nullptr); cls; cls = VEntity::FindNext(unit, IdCLAS, cls)) {
      VString classPath = cls->GetPath(0).Trim();
      auto* found = dynamic_cast<VEntity*>(storage->FindTag(VPath(classPath)));
      // The root class itself is not offered, only classes that derive from it under the shell's
      // profile.
      if (!found || classPath == ClassRoot || !view->IsDerivedFrom(found, ClassRoot)) continue;
      entries.Add(classPath, classPath, GetEntityIdText(found), classPath);
    }
  }
  return entries.Release();
}

V_ASSISTANT_PROVIDER(AssistantPlatformProvider) {
  (void)type, (void)path, (void)shell;
  return AddPlatformPackages(VModule::GetPlatformPath(VString::Empty), list);
}

V_ASSISTANT_PROVIDER(AssistantColorProvider) {
  (void)type, (void)path;
  return AddConstants(shell, list, kColor);
}

V_ASSISTANT_PROVIDER(AssistantStringProvider) {
  (void)type, (void)path;
  return AddConstants(shell, list, kString);
}

V_ASSISTANT_PROVIDER(AssistantFontNameProvider) {
  (void)type, (void)path, (void)shell;
  // Put behind the font name in the row's last field, which then has five lines: the name, 20,
  // false, false and 1.0.
  static const VString tail(u"\n20\nfalse\nfalse\n1.0");
  // The caller owns the returned list of names, which the pointer frees on return.
  std::unique_ptr<VStringList> names(GetInstalledFontNames());
  VProviderList entries(list);
  for (int i = 0; i < names->GetCount(); ++i) {
    const VString& name = names->GetString(i);
    entries.Add(name, name, kResource, kFontClass, VString::Empty, name + tail);
  }
  return entries.Release();
}
