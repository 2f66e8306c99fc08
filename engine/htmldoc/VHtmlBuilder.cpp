/*
 * Runs a documentation build as a chain of steps that each return 1 to go on or 0 after logging,
 * so Build stops as soon as one fails. Templates are copied first, then come the optional overview
 * pages, the unit and class pages, and finally the help project, its contents and the compiler.
 * Page writers fill a memory stream through a generator, and WriteToFile moves that text or a raw
 * template into the destination folder. On the way WriteToFile collects page names in Pages and
 * BuildUnit collects unit names in DocUnits, so both lists are complete only after BuildUnits has
 * run.
 */
#include "htmldoc/VHtmlBuilder.h"

#include "foundation/VFileStream.h"
#include "foundation/VHtmlGenerator.h"
#include "foundation/VLogSink.h"
#include "foundation/VModule.h"
#include "htmldoc/VHtmlClass.h"
#include "htmldoc/VHtmlClassTree.h"
#include "htmldoc/VHtmlOptions.h"
#include "htmldoc/VHtmlProfiles.h"
#include "htmldoc/VHtmlUnit.h"
#include "htmldoc/VHtmlVariants.h"
#include "model/VEntity.h"
#include "model/VStorage.h"

const VString VHtmlBuilder::MsgGenerating(u"Generating HTML documentation in the directory '%0' ...");
const VString VHtmlBuilder::MsgNoStyles(
    u"Can not copy the HTML style templates. The template directory '%0' does not exist or it is not a directory.");
const VString VHtmlBuilder::MsgNoDestination(
    u"Can not generate the HTML documentation. The destination directory '%0' could not be created.");
const VString VHtmlBuilder::MsgNotDirectory(
    u"Can not generate the HTML documentation. The destination '%0' is not a directory.");
const VString VHtmlBuilder::MsgSuccess(
    u"The HTML documentation has been stored successfully in the file '%0'. This file is ready for the "
    u"distribution.");
const VString VHtmlBuilder::MsgCopyFailed(u"Can not copy the HTML style templates. %0.");
const VString VHtmlBuilder::MsgWriteProtected(
    u"Can not write to the file '%0'. Probably the file is protected for writing operations. Remove the write "
    u"protection and try again.");
const VString VHtmlBuilder::MsgWriteFailed(u"Can not write to the file '%0'. %1.");
const VString VHtmlBuilder::MsgNoTopic(
    u"Can not generate the HTML documentation. The given topic file '%0' could not be found.");
const VString VHtmlBuilder::MsgUndescribedTopic(
    u"Can not generate the HTML documentation. The given topic file '%0' is the page of the class '%1', which is "
    u"left out of the documentation because neither the class nor one of its members has a description. Describe "
    u"the class or include the members without description.");
const VString VHtmlBuilder::MsgNothing(
    u"Nothing to generate the HTML documentation. Possibly the project is empty or the settings for the HTML "
    u"generation are wrong.");
const VString VHtmlBuilder::MsgLaunching(u"Launching external '%0' help compiler ...");
const VString VHtmlBuilder::MsgHelpViewer(
    u"Can not write to the file '%0'. Probably the file is protected for writing operations or it is opened in a "
    u"'Help Viewer'. Remove the write protection, close all 'Help Viewer' applications and try again.");
const VString VHtmlBuilder::MsgCompilerFailed(
    u"The external HTML help compiler is failed. For details see the log file '%0'.");

const VString VHtmlBuilder::Compiler(u"chmcmd");
const VString VHtmlBuilder::ProjectFile(u"project.hhp");
const VString VHtmlBuilder::ContentsFile(u"contents.hhc");
const VString VHtmlBuilder::LogFile(u"hhc.log");
const VString VHtmlBuilder::HelpFile(u"documentation.chm");
const VString VHtmlBuilder::StyleFolder(u"HtmlDoc");
const VString VHtmlBuilder::DefaultFolder(u"HtmlDoc");

namespace {

// The extension is lowered first, so "Index.HTM" counts as a page too. WriteToFile uses the answer
// twice: for the encoding of the text and for the entry in Pages.
int IsPageName(const VFile& file) {
  const VString extension = file.GetExtension().LowerCase();
  return extension == VString(u"htm") || extension == VString(u"html");
}

// The name and extension without folder, and without a dot when there is no extension.
VString NameOf(const VFile& file) {
  const VString extension = file.GetExtension();
  return extension.Length() > 0 ? file.GetFileName() + u"." + extension : file.GetFileName();
}

}  // namespace

// Storage and options are dereferenced here and must not be null, whereas a null sink is accepted
// and merely silences the reports.
VHtmlBuilder::VHtmlBuilder(VStorage* storage, VHtmlOptions* options, const VString& styles, VLogSink* sink)
    : Storage(storage), Options(options), GivenStyles(styles), LogSink(sink), Pages(1), DocUnits(1) {
  StyleDir = styles.Length() == 0 ? GetMainPath() : VFile(styles).AbsoluteTo(GetMainPath());
  const VFile projectFolder = VFile(Storage->GetProjectFile().GetDirectory());
  // The folder of the project file is the base, not the current directory: a destination "out"
  // ends up beneath the project, and an empty one becomes "HtmlDoc" there.
  DestDir = VFile(Options->Destination.Length() > 0 ? Options->Destination : DefaultFolder).AbsoluteTo(projectFolder);
}

VHtmlBuilder::~VHtmlBuilder() = default;

VFile VHtmlBuilder::GetDestination() const { return VFile(HelpFile).AbsoluteTo(DestDir); }

VFile VHtmlBuilder::GetMainPath() { return VFile(StyleFolder).AbsoluteTo(VModule::GetExePath()); }

void VHtmlBuilder::Information(const VString& text) {
  // Without a sink the text is dropped, and the return values of the build steps remain the only
  // sign of a failure.
  if (LogSink) LogSink->Add(new VLogInformation(text, nullptr), -1);
}

void VHtmlBuilder::LogError(const VString& text) {
  if (LogSink) LogSink->Add(new VLogFatalError(text, nullptr), -1);
}

void VHtmlBuilder::Success(const VString& text) {
  if (LogSink) LogSink->Add(new VLogSuccess(text, nullptr), -1);
}

int VHtmlBuilder::Build() {
  Information(MsgGenerating.Format(DestDir));
  // Tested before the destination is touched, so a missing template folder does not leave a new,
  // empty destination behind.
  if (!StyleDir.Exists() || !StyleDir.IsDirectory()) {
    LogError(MsgNoStyles.Format(StyleDir));
    return 0;
  }
  // Three cases: a missing destination is created, an existing folder is reused, and an existing
  // file of that name ends the build.
  if (!DestDir.Exists()) {
    try {
      DestDir.CreateDirectory();
    } catch (...) {
      LogError(MsgNoDestination.Format(DestDir));
      return 0;
    }
  } else if (!DestDir.IsDirectory()) {
    LogError(MsgNotDirectory.Format(DestDir));
    return 0;
  }
  // Templates go first because WriteToFile replaces an existing target: a generated page with the
  // same name as a template wins.
  if (!CopyFiles()) return 0;
  // An option that is off skips its page without counting as a failure. The same holds for an
  // enabled page whose writer finds nothing to write.
  if (Options->Variants && !BuildVariants()) return 0;
  if (Options->Profiles && !BuildProfiles()) return 0;
  if (Options->ClassOverview && !BuildOverview()) return 0;
  // Short-circuit evaluation fixes the order: the pages are written before the project and its
  // contents, and the compiler is reached only when all of these returned 1.
  if (!BuildUnits() || !BuildHHP() || !BuildHHC() || !Compile()) return 0;
  Success(MsgSuccess.Format(GetDestination()));
  return 1;
}

// Copies land directly in the destination, since NameOf drops the folder part. Templates that are
// htm or html files enter Pages as well, because WriteToFile records them like generated pages.
int VHtmlBuilder::CopyFiles() {
  try {
    VFiles files;
    files.AddDirectory(StyleDir, VFile(u"*"));
    for (int i = 0; i < files.GetCount(); ++i) {
      const VFile file = files.At(i);
      if (file.IsDirectory()) continue;
      VFileStream source(file, VStream::amRead);
      // Raw mode keeps the bytes as they are, which images need. A 0 is passed on without another
      // message because WriteToFile has already logged the cause.
      if (!WriteToFile(&source, NameOf(file), 1)) return 0;
    }
  } catch (const VException& e) {
    LogError(MsgCopyFailed.Format(e));
    return 0;
  }
  return 1;
}

// The writer's result says whether there is a page at all: 0 means nothing to write, no file is
// created and the build still goes on with 1. A caller that needs to know whether a page came out
// must capture the writer's result itself, as BuildUnit does.
template <class Write>
int VHtmlBuilder::BuildPage(const VString& name, Write write) {
  VMemoryStream stream(4096);
  VHtmlGenerator generator(&stream, 80);
  if (!write(&generator)) return 1;
  return WriteToFile(&stream, name, 0);
}

int VHtmlBuilder::BuildVariants() {
  return BuildPage(u"_variants.html", [&](VHtmlGenerator* generator) {
    return VHtmlVariants(Storage, Options, generator, LogSink).Write();
  });
}

int VHtmlBuilder::BuildProfiles() {
  return BuildPage(u"_profiles.html", [&](VHtmlGenerator* generator) {
    return VHtmlProfiles(Storage, Options, generator, LogSink).Write();
  });
}

int VHtmlBuilder::BuildOverview() {
  return BuildPage(u"_classoverview.html", [&](VHtmlGenerator* generator) {
    return VHtmlClassTree(Storage, Options, generator, LogSink).WriteAllClasses();
  });
}

// An unselected unit takes its classes with it, as the class loop runs only after the IsUnit test.
// FindNext resumes behind the entity passed last, and null starts the search.
int VHtmlBuilder::BuildUnits() {
  VTag* root = Storage->GetTree();
  for (VEntity* unit = VEntity::FindNext(root, IdUNIT, nullptr); unit; unit = VEntity::FindNext(root, IdUNIT, unit)) {
    if (!Options->IsUnit(unit->GetName())) continue;
    if (!BuildUnit(unit)) return 0;
    for (VEntity* cls = VEntity::FindNext(unit, IdCLAS, nullptr); cls; cls = VEntity::FindNext(unit, IdCLAS, cls))
      if (!BuildClass(cls)) return 0;
  }
  return 1;
}

int VHtmlBuilder::BuildUnit(VEntity* unit) {
  const VString path = unit->GetPath();
  // This temporary writer only maps the path to a file name, so it gets no generator. An empty
  // name means the unit has no page, which is not a failure: BuildUnits still goes on to its
  // classes.
  const VString name = VHtmlWriter(Storage, Options, nullptr, LogSink).MapUnitRef(path);
  if (name.Length() == 0) return 1;
  int written = 0;
  const int result = BuildPage(name, [&](VHtmlGenerator* generator) {
    // The result is kept in written because BuildPage returns 1 for a skipped page too. With
    // written 0 and result 1 the unit stays out of DocUnits.
    return written = VHtmlUnit(Storage, Options, generator, LogSink).Write(path);
  });
  if (written && result) DocUnits.Add(unit->GetName());
  return result;
}

// Works like BuildUnit but keeps no list of classes; a written class page shows up only in Pages.
int VHtmlBuilder::BuildClass(VEntity* cls) {
  const VString path = cls->GetPath();
  const VString name = VHtmlWriter(Storage, Options, nullptr, LogSink).MapUnitMemberRef(path);
  if (name.Length() == 0) return 1;
  return BuildPage(name, [&](VHtmlGenerator* generator) {
    return VHtmlClass(Storage, Options, generator, LogSink).Write(path);
  });
}

// Replaces the target completely: an old file is deleted, then the text is written from its
// beginning. Failures are logged here, so callers just pass the 0 on.
int VHtmlBuilder::WriteToFile(VStream* text, const VString& name, int raw) {
  const VFile target = VFile(name).AbsoluteTo(DestDir);
  const VString failure = MsgWriteProtected.Format(target);
  // Protection is only one cause; a name too long or a full disk is said as such.
  auto failed = [&](const VException& e) {
    const int cause = e.GetCause();
    LogError(VFile::IsRefusal(cause) ? failure : MsgWriteFailed.Format(target, VFile::GetHostText(cause)));
    return 0;
  };
  // Asked before deleting, because on some hosts a read-only file can be deleted when its folder
  // permits it, and the protection would then be ignored.
  if (target.Exists() && (target.IsDirectory() || target.IsReadOnly())) {
    LogError(failure);
    return 0;
  }
  try {
    if (target.Exists()) target.Delete();
  } catch (const VException& e) {
    return failed(e);
  } catch (...) {
    // Something other than a VException carries no cause to look up, so the general protection
    // message is used.
    LogError(failure);
    return 0;
  }
  try {
    VFileStream file(target, VStream::amWrite);
    // A stream that has just been filled stands at its end; without the rewind nothing would be
    // copied.
    text->SetPosition(0);
    // Raw is tested before the page name, so an html template is copied unchanged instead of being
    // converted to UTF-8.
    if (raw)
      VStream::Copy(file, *text);
    else if (IsPageName(target))
      VStream::Unicode2UTF8(file, *text);
    else
      VStream::Unicode2Ansi(file, *text);
    // Closed inside the try so that an exception raised by closing is reported like a failed
    // write.
    file.Close();
  } catch (const VException& e) {
    return failed(e);
  }
  // Reached only after a complete write, so a failed page is never listed.
  if (IsPageName(target)) Pages.Add(name);
  return 1;
}
