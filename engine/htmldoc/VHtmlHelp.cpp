// The help project, its contents and the run of the help compiler.

#include <stdlib.h>
#include <sys/stat.h>

#include "foundation/VHtmlGenerator.h"
#include "foundation/VProcess.h"
#include "htmldoc/VHtmlBuilder.h"
#include "htmldoc/VHtmlOptions.h"
#include "htmldoc/VHtmlWriter.h"
#include "model/VEntity.h"
#include "model/VStorage.h"

namespace {

// The same file names stand as plain text in VHtmlWriter::MapVariantRef and MapProfileRef; a page
// renamed here alone would leave those links pointing at the old name.
const VString kClassOverview(u"_classoverview.html");
const VString kVariants(u"_variants.html");
const VString kProfiles(u"_profiles.html");

// %0 takes the default topic and %1 the title. The names of the compiled file and the contents
// file are fixed text, so ContentsFile and GetDestination() have to agree with them.
const VString kProjectTemplate(
    u"[OPTIONS]\nCompatibility=1.1 or later\nCompiled file=documentation.chm\nContents file=contents.hhc\n"
    u"Default topic=%0\nDisplay compile progress=No\nFull-text search=Yes\nLanguage=0x409 Englisch (USA)\n"
    u"Title=%1\n");
const VString kContentsHead(
    u"<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\n<HTML>\n<HEAD>\n<!-- Sitemap 1.0 -->\n</HEAD><BODY>\n<UL>\n");
// %0 is the name shown, %1 the page it opens. The LI is left open, so a UL written right after an
// entry becomes its sublist, which is how BuildHHC hangs the members under their unit.
const VString kContentsEntry(
    u"<LI> <OBJECT type=\"text/sitemap\">\n  <param name=\"Name\" value=\"%0\">\n"
    u"  <param name=\"Local\" value=\"%1\">\n  </OBJECT>\n");
const VString kContentsFoot(u"</UL>\n</BODY></HTML>\n");

int Holds(const VStringList& list, const VString& name) { return list.IndexOf(name) >= 0; }

// The contents entry's kind words of the unit members.
const char16_t* PrefixOf(int id) {
  switch (id) {
    case IdAUOB: return u"Auto Object ";
    case IdCLAS: return u"Class ";
    case IdCONS: return u"Constant ";
    case IdENUM: return u"Enumeration ";
    case IdRESO: return u"Resource ";
    case IdSET: return u"Set ";
    default: return u"";
  }
}

}  // namespace

// A name without an extension gets ".html": "intro" becomes "intro.html", while "intro.htm" stays
// as it is. Blank input gives an empty result, which callers take as no topic.
VString VHtmlBuilder::GetTypedTopic() const {
  VString topic = Options->Topic.SimpleTrim();
  if (topic.Length() > 0 && VFile(topic).GetExtension().Length() == 0) topic += u".html";
  return topic;
}

// Splits the typed topic after its last slash or backslash and puts the file name alone through
// PageName, so "docs/intro" gives "docs/" plus the page name of "intro". A topic that does not end
// in ".html" is returned as typed.
VString VHtmlBuilder::GetTopicName() const {
  const VString typed = GetTypedTopic();
  int start = typed.Length();
  while (start > 0 && typed[start - 1] != u'/' && typed[start - 1] != u'\\') --start;
  static const VString extension(u".html");
  const VString name = typed.Right(typed.Length() - start);
  if (!name.EndsWith(extension)) return typed;
  // Pages of long unit and class names are written under shortened names;
  // a topic typed by the full name finds them the same way.
  return typed.Left(start) + VHtmlWriter::PageName(name.Left(name.Length() - extension.Length()));
}

// Finds the class whose page the topic names but which this run leaves out for want of a
// description. Two writers map each class of the chosen units: one under the real options, one
// with undescribed classes let in. The class sought has the topic as its target in the second and
// none in the first.
VString VHtmlBuilder::FindUndescribedClass(const VString& topic) const {
  if (!Options->ExcludeUndescribed) return VString();
  // A copy, so that the user's own choice stays untouched. It is declared before the writers
  // because they keep a pointer to it. They get no generator and no log, since mapping a link
  // writes nothing.
  VHtmlOptions all(*Options);
  all.ExcludeUndescribed = 0;
  VHtmlWriter written(Storage, Options, nullptr, nullptr), described(Storage, &all, nullptr, nullptr);
  VTag* root = Storage->GetTree();
  for (VEntity* unit = VEntity::FindNext(root, IdUNIT, nullptr); unit; unit = VEntity::FindNext(root, IdUNIT, unit)) {
    if (!Options->IsUnit(unit->GetName())) continue;
    for (VEntity* cls = VEntity::FindNext(unit, IdCLAS, nullptr); cls; cls = VEntity::FindNext(unit, IdCLAS, cls)) {
      const VString path = cls->GetPath();
      if (described.MapUnitMemberRef(path) == topic && written.MapUnitMemberRef(path).Length() == 0) return path;
    }
  }
  return VString();
}

// Checks the topic, completes Pages and writes the project file. It has to run before BuildHHC,
// which reads the TopicFile set here for its first entry. A topic that cannot be used, or a run
// without pages, is logged and gives 0 before anything is written.
int VHtmlBuilder::BuildHHP() {
  const VString topic = GetTopicName();
  if (topic.Length() > 0) {
    // Named before the file is looked for: a page of an earlier run may still
    // lie there, and this run did not write it.
    const VString undescribed = FindUndescribedClass(topic);
    if (undescribed.Length() > 0) {
      LogError(MsgUndescribedTopic.Format(GetTypedTopic(), undescribed));
      return 0;
    }
    TopicFile = VFile(topic).AbsoluteTo(DestDir);
    if (!TopicFile.Exists() || TopicFile.IsDirectory()) {
      LogError(MsgNoTopic.Format(GetTypedTopic()));
      return 0;
    }
    // Listed as it is spelled on disk: names are case-sensitive here.
    if (!Holds(Pages, topic)) Pages.Add(topic);
  }
  if (Pages.GetCount() == 0) {
    LogError(MsgNothing);
    return 0;
  }
  // The start page is the first of these that exists: the topic, the class overview, the first
  // documented unit, the variants, the profiles. PageName is applied to the unit because DocUnits
  // holds names, not files.
  VString defaultTopic = topic;
  if (defaultTopic.Length() == 0) {
    if (Holds(Pages, kClassOverview))
      defaultTopic = kClassOverview;
    else if (DocUnits.GetCount() > 0)
      defaultTopic = VHtmlWriter::PageName(DocUnits.GetString(0));
    else if (Holds(Pages, kVariants))
      defaultTopic = kVariants;
    else if (Holds(Pages, kProfiles))
      defaultTopic = kProfiles;
  }
  VString text = kProjectTemplate.Format(defaultTopic, Options->Title) + u"\n[FILES]\n\n";
  for (int i = 0; i < Pages.GetCount(); ++i) text += Pages.GetString(i) + u"\n";
  text += u"\n[INFOTYPES]\n\n\n";
  VMemoryStream stream(4096);
  stream.WriteString(text);
  return WriteToFile(&stream, ProjectFile, 0);
}

// Writes the contents tree in reading order: topic, class overview, the units with their members
// below them, variants, profiles. Targets come from the same mapping methods as the links inside
// the pages, so both lead to the same places.
int VHtmlBuilder::BuildHHC() {
  VMemoryStream stream(4096);
  VHtmlGenerator generator(&stream, 80);
  VHtmlWriter writer(Storage, Options, &generator, LogSink);
  auto entry = [&](const VString& name, const VString& target) { generator.Put(kContentsEntry.Format(name, target)); };

  generator.Put(kContentsHead);
  generator.Indent(2);
  // The topic by the name it has inside the compiled file, not by its path on disk.
  if (TopicFile.GetPath().Length() > 0) entry(TopicFile.GetFileName(), GetTopicName());
  if (Holds(Pages, kClassOverview)) entry(u"Class Overview", kClassOverview);
  for (int i = 0; i < DocUnits.GetCount(); ++i) {
    const VString& unitName = DocUnits.GetString(i);
    entry(unitName, writer.MapUnitRef(unitName));
    VStringList members(1);
    if (VEntity* unit = dynamic_cast<VEntity*>(Storage->FindTag(VPath(unitName)))) {
      for (VEntity* child = VEntity::FindNext(unit, 0, nullptr); child; child = VEntity::FindNext(unit, 0, child)) {
        const VString path = child->GetPath();
        // An empty target means that the member is of a kind without a link or is left out by the
        // options. The entity goes along as the item's data, so that the loop below can read its
        // kind.
        if (writer.MapUnitMemberRef(path).Length() > 0) members.Add(path, child);
      }
    }
    if (members.GetCount() == 0) continue;
    // Two steps in for the sublist and two back after it, so the next unit starts at the same
    // depth.
    generator.Indent(2);
    generator.Put(u"<UL>\n");
    generator.Indent(2);
    for (int m = 0; m < members.GetCount(); ++m) {
      const VString& path = members.GetString(m);
      const int id = static_cast<VEntity*>(members.GetData(m))->GetEntityID();
      // A class with the path Core::Timer is shown as "Class Core::Timer".
      entry(PrefixOf(id) + path, writer.MapUnitMemberRef(path));
    }
    generator.Indent(-2);
    generator.Put(u"</UL>\n");
    generator.Indent(-2);
  }
  if (Holds(Pages, kVariants)) entry(u"Languages and Styles", kVariants);
  if (Holds(Pages, kProfiles)) entry(u"Profiles and Macros", kProfiles);
  generator.Indent(-2);
  generator.Put(kContentsFoot);
  return WriteToFile(&stream, ContentsFile, 0);
}

// Takes the first match in the order of PATH, as a shell would, and throws when no folder has one.
// A match is a regular file, links followed, with an execute bit set for owner, group or others.
VFile VHtmlBuilder::FindCompiler() {
  const char* path = getenv("PATH");
  std::string folders = path ? path : "";
  // With "/usr/bin:/opt/bin", 17 characters long, start goes 0, 9, 18 and the loop ends. An unset
  // PATH counts as empty text and gives one round without a candidate.
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    // An empty entry means the current folder, which a path here never names.
    if (end > start) {
      VFile candidate = VFile(Compiler).AbsoluteTo(VFile(VString::FromUtf8(folders.substr(start, end - start))));
      struct stat st;
      if (stat(candidate.ToHost().c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111)) return candidate;
    }
    start = end + 1;
  }
  throw VProcess::VInvalidProcess(VProcess::VInvalidProcess::Msg1.Format(Compiler));
}

// Runs the compiler on the project file and judges the result by whether the output file is there
// afterwards, not by what the process returns. That is why an old output has to be gone before the
// start.
int VHtmlBuilder::Compile() {
  VFile compiler;
  try {
    compiler = FindCompiler();
  } catch (const VException& e) {
    // No path was found, so the message names the program as it was looked for.
    Information(MsgLaunching.Format(Compiler));
    LogError(e);
    return 0;
  }
  // The program that really runs, as the host found it.
  Information(MsgLaunching.Format(compiler));
  const VFile project = VFile(ProjectFile).AbsoluteTo(DestDir);
  const VFile output = GetDestination();
  const VString protectedOutput = MsgHelpViewer.Format(output);
  if (output.Exists() && (output.IsDirectory() || output.IsReadOnly())) {
    LogError(protectedOutput);
    return 0;
  }
  try {
    if (output.Exists()) output.Delete();
  } catch (...) {
    LogError(protectedOutput);
    return 0;
  }
  try {
    VMemoryStream log(4096);
    // The project's path is the one argument as it is: no quotes to strip.
    VProcess process(compiler, VStringVector(project.GetPath()), VStringVector(), DestDir, &log);
    process.Execute();
    // Saved before the result is checked, because the error message below refers to this file.
    WriteToFile(&log, LogFile, 0);
    if (!output.Exists()) {
      LogError(MsgCompilerFailed.Format(VFile(LogFile).AbsoluteTo(DestDir)));
      return 0;
    }
  } catch (const VException& e) {
    LogError(e);
    return 0;
  }
  return 1;
}
