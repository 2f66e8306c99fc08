#pragma once

#include "foundation/VFile.h"
#include "foundation/VString.h"
#include "foundation/VStringList.h"

class VEntity;
class VHtmlOptions;
class VLogSink;
class VStorage;
class VStream;

// One documentation run: copies the style templates into the destination
// folder, writes the pages, the help project and its contents, and runs the
// help compiler. Every step is reported to the log sink; none is owned.
class VHtmlBuilder {
public:
  static const VString MsgGenerating, MsgNoStyles, MsgNoDestination, MsgNotDirectory, MsgSuccess, MsgCopyFailed,
      MsgWriteProtected, MsgNoTopic, MsgNothing, MsgLaunching, MsgHelpViewer, MsgCompilerFailed;
  // A write that failed for another cause than protection: %1 the host's text of it.
  static const VString MsgWriteFailed;
  // A topic that is the page of a class left out for want of a description:
  // %1 the class.
  static const VString MsgUndescribedTopic;
  // The compiler looked for on PATH, and the files of the help project.
  static const VString Compiler, ProjectFile, ContentsFile, LogFile, HelpFile;

  // An empty style folder means the default one; a relative one lies inside it.
  VHtmlBuilder(VStorage* storage, VHtmlOptions* options, const VString& styles, VLogSink* sink);
  VHtmlBuilder(const VHtmlBuilder&) = delete;
  VHtmlBuilder& operator=(const VHtmlBuilder&) = delete;
  ~VHtmlBuilder();

  // 1 on success, 0 after a failure that has been logged.
  int Build();
  // The compiled help file.
  VFile GetDestination() const;
  // The default style template folder beside the program.
  static VFile GetMainPath();

  const VStringList& GetPages() const { return Pages; }
  const VStringList& GetDocUnits() const { return DocUnits; }
  const VFile& GetStyleDir() const { return StyleDir; }
  const VFile& GetDestDir() const { return DestDir; }

protected:
  static const VString StyleFolder;
  static const VString DefaultFolder;

  // Each returns 1 to go on, 0 after logging why not.
  int CopyFiles();
  int BuildVariants();
  int BuildProfiles();
  int BuildOverview();
  int BuildUnits();
  int BuildUnit(VEntity* unit);
  int BuildClass(VEntity* cls);
  int BuildHHP();
  int BuildHHC();
  int Compile();
  // Writes the text into the destination folder: raw as it is, an htm or
  // html page as UTF-8, anything else in the ANSI form.
  int WriteToFile(VStream* text, const VString& name, int raw);

  void Information(const VString& text);
  void LogError(const VString& text);
  void Success(const VString& text);

  // The compiler on PATH; VProcess::VInvalidProcess when there is none.
  static VFile FindCompiler();

  VStorage* Storage;
  VHtmlOptions* Options;
  VString GivenStyles;
  VFile StyleDir;
  VFile DestDir;
  VLogSink* LogSink;
  VFile TopicFile;
  // The htm and html files written into the destination folder.
  VStringList Pages;
  // The units whose page was written.
  VStringList DocUnits;

private:
  // The introduction page as typed: relative to the destination folder,
  // with ".html" added when it has no extension.
  VString GetTypedTopic() const;
  // The same as the project lists it: a page's name as its page is written.
  VString GetTopicName() const;
  // The class whose page the topic names when that class is left out of the
  // documentation for want of a description; empty otherwise.
  VString FindUndescribedClass(const VString& topic) const;
  // A page writer's page, written under name when the writer wrote one.
  template <class Write>
  int BuildPage(const VString& name, Write write);
};
