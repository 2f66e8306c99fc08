// A profile's build handed to the builder modules in their fixed order, then
// the outdated files removed, the files saved and the report written.
#include <algorithm>
#include <exception>
#include <vector>

#include "build/VBuildReport.h"
#include "build/VBuilder.h"
#include "build/VBuilderModule.h"
#include "build/VCodeMetrics.h"
#include "build/VEmitter.h"
#include "foundation/VFileSaver.h"
#include "foundation/VFileStream.h"
#include "foundation/VLocator.h"
#include "foundation/VLogSink.h"
#include "model/AttrNames.h"
#include "model/VAttribute.h"
#include "model/VEntity.h"

// Drives the modules through a profile's output and then looks after the resulting files. Emit has
// the entities written first, because the defines, imports and forwards it writes next are
// collected by the emitters meanwhile. Files either leave early through CompleteEmitter or wait
// for Save, which relies on Emit having flushed them. Clean needs the paths recorded when emitters
// were created, so it must follow Emit, and it keeps a manifest from one build to the next.
// EmitBuildReport draws on the emitters, the completed files and the metrics.
constinit const VString VBuilder::MsgModuleMissing{
    u"Can not found the '%0' module. The currently selected platform package '%1' does not contain the required "
    u"module file '%0.kvm'."};
constinit const VString VBuilder::MsgDeleting{u"Deleting outdated files ..."};
constinit const VString VBuilder::MsgCanNotSave{u"Can not save the generated code into the file '%0'. %1."};
constinit const VString VBuilder::MsgReport{
    u"The code generation report including an estimation of memory (flash) usage has been stored in the file '%0' "
    u"within the output directory. You can double click on this message to see this report."};
constinit const VString VBuilder::ReportFile{u"build_report.html"};
// Written without a dot, as VFile takes the extension separately; a profile "Demo" keeps its list
// in "Demo.kvfiles".
constinit const VString VBuilder::ManifestExtension{u"kvfiles"};

namespace {

const VString kScribant(u"Scribant");

// The three names are what is asked of a module for the entity itself, its forward declaration and
// its import. Null means that the kind has no such export.
struct VKindWords {
  int id;
  const char16_t* member;
  const char16_t* forward;
  const char16_t* import;
};

// The exports of each kind; resources go to the converter of their class.
constexpr VKindWords kKinds[] = {
    {IdAUOB, u"AutoObject", u"ForwardAutoObject", u"ImportAutoObject"},
    {IdVAUO, u"AutoObject", u"ForwardAutoObject", u"ImportAutoObject"},
    {IdCLAS, u"Class", u"ForwardClass", u"ImportClass"},
    {IdCONS, u"Const", u"ForwardConst", u"ImportConst"},
    {IdVCON, u"Const", u"ForwardConst", u"ImportConst"},
    {IdENUM, u"Enum", u"ForwardEnum", u"ImportEnum"},
    {IdINLI, u"Inline", u"ForwardInline", u"ImportInline"},
    {IdRESO, u"Resource", u"ForwardResource", u"ImportResource"},
    {IdVRES, u"Resource", u"ForwardResource", u"ImportResource"},
    {IdSET, u"Set", u"ForwardSet", u"ImportSet"},
    {IdVCLA, u"Variant", u"ForwardVariant", u"ImportVariant"},
    {IdUNIT, u"Unit", u"ForwardUnit", u"ImportUnit"},
    {IdLANG, u"Language", nullptr, nullptr},
    {IdSTYL, u"Style", nullptr, nullptr},
};

// Null for a kind outside the table, which the callers treat as nothing to write and not as a
// failure.
const VKindWords* KindWords(const VEntity* entity) {
  for (const VKindWords& kind : kKinds)
    if (kind.id == entity->GetEntityID()) return &kind;
  return nullptr;
}

int IsResource(const VEntity* entity) { return entity->GetEntityID() == IdRESO || entity->GetEntityID() == IdVRES; }

}  // namespace

// --- Emit ------------------------------------------------------------------------------

int VBuilder::Emit() {
  return Guarded([&] {
    // An inner try is needed because Guarded passes a VException on; here it is logged and becomes
    // 0. A break is caught ahead of it and ends the run without an error message.
    try {
      VBuilderModule* scribant = GetBuilderModules()->FindScribant();
      if (!scribant) {
        LogFatalError(MsgModuleMissing.Format(kScribant, GetPlatform()), nullptr);
        return 0;
      }
      VBuilderModules* modules = GetBuilderModules();
      // The modules get the builder and write their globals before any entity is emitted.
      if (!modules->InitBuilder(this) || !modules->EmitGlobals(this)) return 0;
      if (!scribant->Emit(u"Project", this, GetRoot())) return 0;
      if (!EmitLanguages(GetRoot(), scribant) || !EmitStyles(GetRoot(), scribant) || !EmitUnits(GetRoot(), scribant))
        return 0;
      // These come after all entities, since writing the entities is what fills each emitter's
      // defines, imports and forwards.
      if (!EmitDefines(scribant) || !EmitImports(scribant) || !EmitForwards(scribant)) return 0;
      // Flushed only now, when nothing more is added by the steps above. Save later writes the
      // emitters without flushing them itself.
      for (int i = 0; i < GetEmitters()->GetCount(); ++i)
        if (!GetEmitters()->At(i)->Flush()) return 0;
      // Reached only when every step succeeded; a failed or stopped run does not complete the
      // modules.
      modules->Complete(this);
      return 1;
    } catch (const VBreak&) {
      return 0;
    } catch (const VException& e) {
      LogFatalError(e, nullptr);
      return 0;
    }
  });
}

// The class is read from the resource's own attribute, so two resources in one unit can go to
// different converters.
VBuilderModule* VBuilder::ModuleOf(VEntity* entity, VBuilderModule* module) {
  if (!IsResource(entity)) return module;
  return GetBuilderModules()->FindConverter(VAttribute::Attribute(entity, AttrResourceClass, VString()));
}

int VBuilder::EmitEntity(VEntity* entity, VBuilderModule* module) {
  const VKindWords* kind = KindWords(entity);
  // A kind without an entry is skipped as a success, so that it does not stop the unit it stands
  // in.
  if (!kind) return 1;
  module = ModuleOf(entity, module);
  if (!module->Emit(kind->member, this, entity, nullptr)) return 0;
  // A resource needs a second export from the same converter for its table of variants; for other
  // kinds the result is settled by the first.
  return !IsResource(entity) || module->Emit(u"VariantsTable", this, entity, nullptr);
}

int VBuilder::EmitForward(VEntity* entity, VEmitter* emitter, VBuilderModule* module) {
  const VKindWords* kind = KindWords(entity);
  // Languages and styles have no forward name and end here with 1.
  if (!kind || !kind->forward) return 1;
  return ModuleOf(entity, module)->Emit(kind->forward, this, entity, emitter);
}

int VBuilder::EmitImport(VEntity* entity, VEmitter* emitter, VBuilderModule* module) {
  const VKindWords* kind = KindWords(entity);
  if (!kind || !kind->import) return 1;
  return ModuleOf(entity, module)->Emit(kind->import, this, entity, emitter);
}

int VBuilder::EmitForward(VUnitEntity* unit, VEmitter* emitter, VBuilderModule* module) {
  return module->Emit(u"ForwardUnit", this, unit, emitter);
}

int VBuilder::EmitImport(VUnitEntity* unit, VEmitter* emitter, VBuilderModule* module) {
  return module->Emit(u"ImportUnit", this, unit, emitter);
}

// The unit's own export runs before those of its members, which follow in the tree order that Sort
// has set.
int VBuilder::EmitUnit(VEntity* unit, VBuilderModule* module) {
  if (!module->Emit(u"Unit", this, unit, nullptr)) return 0;
  for (VEntity* member = VEntity::FindNext(unit, 0, nullptr); member; member = VEntity::FindNext(unit, 0, member)) {
    // Asked before each member, so a stop takes effect after at most the one being written.
    if (IsBreak()) return 0;
    if (!EmitEntity(member, module)) return 0;
  }
  return 1;
}

int VBuilder::EmitUnits(VRoot* root, VBuilderModule* module) {
  for (VEntity* unit = VEntity::FindNext(root, IdUNIT, nullptr); unit; unit = VEntity::FindNext(root, IdUNIT, unit))
    if (!EmitUnit(unit, module)) return 0;
  return 1;
}

int VBuilder::EmitLanguages(VRoot* root, VBuilderModule* module) {
  for (VEntity* language = VEntity::FindNext(root, IdLANG, nullptr); language;
       language = VEntity::FindNext(root, IdLANG, language)) {
    if (IsBreak()) return 0;
    if (!module->Emit(u"Language", this, language, nullptr)) return 0;
  }
  return 1;
}

int VBuilder::EmitStyles(VRoot* root, VBuilderModule* module) {
  for (VEntity* style = VEntity::FindNext(root, IdSTYL, nullptr); style; style = VEntity::FindNext(root, IdSTYL, style)) {
    if (IsBreak()) return 0;
    if (!module->Emit(u"Style", this, style, nullptr)) return 0;
  }
  return 1;
}

int VBuilder::EmitDefine(VBuilderModule* module, VEmitter* emitter, const VString& name,
                         const VStringVector& values) {
  return module->Emit(u"Define", this, name, values, emitter);
}

int VBuilder::EmitDefines(VBuilderModule* module) {
  // The count is read anew in each round, so an emitter that a module opens while defines are
  // written gets its turn too.
  for (int i = 0; i < GetEmitters()->GetCount(); ++i) {
    VEmitter* emitter = GetEmitters()->At(i);
    VAtoms* defines = emitter->GetDefines();
    // Sorted by name in a separate vector of pointers, leaving the emitter's own list as it is.
    // The output then does not depend on the order in which modules registered the defines. Names
    // compare by character code, so "B" comes before "a".
    std::vector<VAtom*> sorted;
    for (int j = 0; j < defines->GetCount(); ++j) {
      if (IsBreak()) return 0;
      sorted.push_back(defines->At(j));
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const VAtom* a, const VAtom* b) { return a->GetName().View() < b->GetName().View(); });
    for (VAtom* define : sorted) {
      if (IsBreak()) return 0;
      if (!EmitDefine(module, emitter, define->GetName(), define->GetData())) return 0;
    }
  }
  return 1;
}

int VBuilder::EmitImports(VBuilderModule* module) {
  // Two passes: entities first, units second. An import can add further ones, and units added by
  // the first pass are then still met by the second.
  for (int i = 0; i < GetEmitters()->GetCount(); ++i) {
    VEmitter* emitter = GetEmitters()->At(i);
    VDependencies* imports = emitter->GetImports();
    for (int j = 0; j < imports->GetCount(); ++j) {
      // A copy, because the list may change while the module writes and the path is needed
      // afterwards to find this import again.
      const VPath path = imports->At(j)->GetPath();
      auto* entity = dynamic_cast<VEntity*>(FindTag(path));
      if (IsBreak()) return 0;
      // Paths that lead to no entity are passed over; units wait for the second pass.
      if (!entity || entity->GetEntityID() == IdUNIT) continue;
      const int count = imports->GetCount();
      if (!EmitImport(entity, emitter, module)) return 0;
      // Imports the module added behind this one are met later in this pass.
      if (imports->GetCount() != count) {
        // An insertion in front shifts this import. With j at 2 and one import put before it, it
        // now stands at 3, and the next round would write it again; setting j to 3 continues with
        // 4.
        VDependency* current = imports->Find(path);
        if (current) j = imports->IndexOf(current);
      }
    }
  }
  for (int i = 0; i < GetEmitters()->GetCount(); ++i) {
    VEmitter* emitter = GetEmitters()->At(i);
    VDependencies* imports = emitter->GetImports();
    for (int j = 0; j < imports->GetCount(); ++j) {
      auto* unit = dynamic_cast<VUnitEntity*>(FindTag(imports->At(j)->GetPath()));
      if (IsBreak()) return 0;
      if (unit && !EmitImport(unit, emitter, module)) return 0;
    }
  }
  return 1;
}

int VBuilder::EmitForwards(VBuilderModule* module) {
  for (int i = 0; i < GetEmitters()->GetCount(); ++i) {
    VEmitter* emitter = GetEmitters()->At(i);
    VDependencies* forwards = emitter->GetForwards();
    for (int j = 0; j < forwards->GetCount(); ++j) {
      VTag* tag = FindTag(forwards->At(j)->GetPath());
      if (IsBreak()) return 0;
      int done = 1;
      // Units are tested first because they are entities as well and would otherwise take the
      // entity overload. A path that leads to neither leaves done at 1 and is skipped.
      if (auto* unit = dynamic_cast<VUnitEntity*>(tag))
        done = EmitForward(unit, emitter, module);
      else if (auto* entity = dynamic_cast<VEntity*>(tag))
        done = EmitForward(entity, emitter, module);
      if (!done) return 0;
    }
  }
  return 1;
}

// --- Clean -----------------------------------------------------------------------------

void VBuilder::AddCleanPattern(VFolder folder, const VFile& pattern) {
  // Patterns pass through the same naming as real files: with the prefix "ab_", "*.c" becomes
  // "ab_*.c" in the chosen folder, so files without the prefix are not matched.
  const VFile path = OutputFile(folder, pattern);
  if (cleanPatterns_.IndexOf(path) < 0) cleanPatterns_.Add(path);
}

void VBuilder::CleanFiles(const VFile& pattern) { AddCleanPattern(dirOutput, pattern); }
void VBuilder::CleanSrcFiles(const VFile& pattern) { AddCleanPattern(dirSrc, pattern); }
void VBuilder::CleanIncFiles(const VFile& pattern) { AddCleanPattern(dirInc, pattern); }
void VBuilder::CleanResFiles(const VFile& pattern) { AddCleanPattern(dirRes, pattern); }

// Named after the profile, so profiles that share an output folder keep separate lists. It
// bypasses OutputFile and carries no prefix.
VFile VBuilder::GetManifestFile() const { return VFile(outputDir_, GetProfile(), ManifestExtension); }

void VBuilder::ReadManifest(VStringList& paths) const {
  const VFile file = GetManifestFile();
  try {
    if (!file.Exists()) return;
    VMemoryStream text;
    VFileStream::ReadText(file, text);
    const VString all = text.ReadString();
    for (int start = 0; start < all.Length();) {
      int end = all.Find(u'\n', start);
      // The last line may lack its line end. For "a.c\nb.c" the first round takes 0 to 3 and goes
      // on at 4; the second finds no further break, uses the length 7 and ends the loop with start
      // at 8.
      if (end < 0) end = all.Length();
      const VString line = all.Middle(start, end - start).Trim();
      // Trimming also removes a carriage return; blank lines and repeated paths are dropped.
      if (line.Length() > 0 && paths.IndexOf(line) < 0) paths.Add(line);
      start = end + 1;
    }
  } catch (const VException&) {
    // Unreadable: no file counts as written by an earlier build.
  }
}

void VBuilder::WriteManifest(const VStringList& paths) const {
  VMemoryStream text, bytes;
  for (int i = 0; i < paths.GetCount(); ++i) text.WriteString(paths.GetString(i) + u"\n");
  // Writing left the position at the end, and the conversion reads from the current position.
  text.SetPosition(0);
  // With a byte-order mark, so that any name reads back as written.
  for (uint8_t mark : {0xEF, 0xBB, 0xBF}) bytes.WriteUInt8(mark);
  VStream::Unicode2UTF8(bytes, text);
  try {
    VFileSaver::WriteData(GetManifestFile(), bytes);
  } catch (const VException&) {
    // A lost list only keeps the next clean from deleting; never a failure.
  }
}

int VBuilder::Clean() {
  return Guarded([&] {
    // Only what an earlier build of this profile wrote may go: hand-written
    // files beside the generated ones match the patterns too.
    VStringList earlier(0);
    ReadManifest(earlier);
    VStringList earlierLower(0);
    // Lower-cased once here, because the paths found on disk are compared without regard to case.
    // The original spelling stays in earlier for the new manifest.
    for (int i = 0; i < earlier.GetCount(); ++i)
      if (earlierLower.IndexOf(earlier.GetString(i).LowerCase()) < 0) earlierLower.Add(earlier.GetString(i).LowerCase());
    // The setting governs only the deleting; the manifest is brought up to date either way, so
    // switching it on later still finds the older files listed.
    if (clean_) {
      LogInformation(MsgDeleting, nullptr);
      for (int i = 0; i < cleanPatterns_.GetCount(); ++i) {
        const VFile pattern = cleanPatterns_.At(i);
        VFiles found;
        try {
          found.AddDirectory(VFile(pattern.GetDirectory()), pattern);
        } catch (const VException&) {
          // A folder that can not be listed counts as having no matches, and the other patterns
          // still get their turn.
          found.RemoveAll();
        }
        for (int j = 0; j < found.GetCount(); ++j) {
          const VFile file = found.At(j);
          const VString lower = file.GetPath().LowerCase();
          // A file goes only if an earlier build wrote it and this one did not. With old.c and
          // new.c in the manifest, new.c written again and hand.c lying beside them, only old.c is
          // deleted.
          if (writtenPaths_.IndexOf(lower) >= 0 || earlierLower.IndexOf(lower) < 0) continue;
          try {
            if (file.Exists() && !file.IsDirectory()) file.Delete();
          } catch (const VException&) {
            // Left for the next build.
          }
        }
      }
    }
    // Earlier files still on disk stay listed, so that a later clean may remove them.
    VStringList kept(0);
    // This build's files come first and in their present spelling, so an earlier entry that
    // differs only in case is not listed twice.
    for (int i = 0; i < writtenFiles_.GetCount(); ++i) kept.Add(writtenFiles_.GetString(i));
    for (int i = 0; i < earlier.GetCount(); ++i) {
      const VString& path = earlier.GetString(i);
      try {
        // A file deleted above no longer exists and so drops off the list; one that could not be
        // deleted stays for another try.
        if (writtenPaths_.IndexOf(path.LowerCase()) < 0 && kept.IndexOf(path) < 0 && VFile(path).Exists())
          kept.Add(path);
      } catch (const VException&) {
      }
    }
    WriteManifest(kept);
    return 1;
  });
}

// --- Completion and saving -------------------------------------------------------------

void VBuilder::CompleteEarly(VBuilder*, VEmitter* emitter) {
  // Ownership is taken before anything can throw, so the emitter is deleted even when flushing or
  // saving fails.
  std::unique_ptr<VEmitter> owned(emitter);
  emitter->Flush();
  emitter->Save();
}

void VBuilder::CompleteEmitter(VEmitter* emitter) {
  if (!emitter) return;
  // Copied beforehand, because the completion procedure deletes the emitter and its file name is
  // needed below.
  const VFile file = emitter->GetFile();
  completeProc_(this, emitter);
  try {
    // The size is read from disk after saving, as the report can no longer ask the emitter. A size
    // that can not be read only leaves the file out of the completed list, whereas an error while
    // saving lies outside this try and reaches the caller.
    if (!completed_->Find(file)) completed_->Add(new VCompletedEmitter(file, static_cast<int>(file.GetSize())));
  } catch (const VException&) {
  }
}

int VBuilder::NormalSave(VBuilder* builder) {
  VEmitters* emitters = builder->GetEmitters();
  for (int i = 0; i < emitters->GetCount(); ++i) {
    // A stop or a failure ends the loop between files; those already saved stay on disk.
    if (builder->IsBreak()) return 0;
    VEmitter* emitter = emitters->At(i);
    try {
      emitter->Save();
    } catch (const VException& e) {
      builder->LogFatalError(MsgCanNotSave.Format(emitter->GetFile().GetShortPath(), e), nullptr);
      return 0;
    }
  }
  return 1;
}

int VBuilder::Save() {
  return Guarded([&] { return saveProc_(this); });
}

int VBuilder::EmitBuildReport() {
  return Guarded([&] {
    // Resolved directly against the output folder, so the report gets no prefix and is not
    // recorded among the written paths that Clean handles.
    const VFile file = VFile(ReportFile).AbsoluteTo(VFile(outputDir_));
    VMemoryStream page(4096);
    {
      // The report lives in a scope of its own, so it is gone before the page is rewound and read,
      // and whatever its generator writes on destruction is included.
      VBuildReport report(&page, GetLogSink());
      report.WriteReport(this, GetEmitters(), GetCompletedEmitters(), GetCodeMetrics());
    }
    try {
      VMemoryStream bytes;
      page.SetPosition(0);
      VStream::Unicode2UTF8(bytes, page);
      VFileSaver::WriteData(file, bytes);
    } catch (const VException& e) {
      LogFatalError(e, nullptr);
      return 0;
    }
    // The locator carries the full path, which lets a double click on the message open the report,
    // while the text names only the file.
    LogInformation(MsgReport.Format(ReportFile), new VDocLocator(file.GetPath()));
    return 1;
  });
}
