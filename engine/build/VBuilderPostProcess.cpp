// The program a profile runs after its code is generated.
#include "build/VBuilder.h"
#include "foundation/VFileSaver.h"
#include "foundation/VLogSink.h"
#include "foundation/VModule.h"
#include "foundation/VProcess.h"
#include "foundation/VStream.h"
#include "model/AttrNames.h"
#include "model/VPathLocator.h"

// Runs the external command that a profile names and turns the outcome into log messages and a
// result of 1 or 0. The command text is split into program and arguments, the program is looked up
// in the project folder and then under the executable path, and the build's settings reach it as
// environment variables. What it prints is gathered in memory, written whole to a log file and
// reported in shortened form. An empty command counts as success.
constinit const VString VBuilder::MsgDone{u"Done."};
constinit const VString VBuilder::MsgLaunching{u"Launching external post process '%0' ..."};
constinit const VString VBuilder::MsgSnip{u"   ... snip ..."};
constinit const VString VBuilder::MsgSeeLogFile{u"For more details see the log file '%0'."};
constinit const VString VBuilder::MsgExitCode{u"The post process '%0' has finished with the exit code '%1'."};

namespace {

// The program and the text of its arguments: a quoted program ends at the
// next quote, the blank after it belongs to the arguments.
void SplitCommand(const VString& command, VString& program, VString& arguments) {
  // PostProcess() has already returned for an empty command, so there is a first character to
  // test.
  if (command[0] == u'"') {
    // For "tool" -v the closing quote is at index 5, so the 4 characters from index 1 give tool.
    // Without a closing quote the whole rest is the program and the arguments stay empty.
    const int close = command.Find(u'"', 1);
    program = command.Middle(1, close < 0 ? INT32_MAX : close - 1);
    arguments = close < 0 ? VString() : command.Middle(close + 1, INT32_MAX);
    return;
  }
  const int blank = command.Find(u' ');
  program = blank < 0 ? command : command.Left(blank);
  arguments = blank < 0 ? VString() : command.Middle(blank + 1, INT32_MAX);
}

VString Joined(const VStringList& list) { return list.SpaceList(); }

}  // namespace

// Returns texts of up to six lines whole. Longer ones keep the first five lines and the last, with
// MsgSnip between them and a pointer to the log file below.
VString VBuilder::ShortenOutput(const VString& output, const VFile& logFile) {
  VString text = output;
  for (int from = 0;;) {
    const int at = text.Find(u"\n\n", from);
    if (at < 0) break;
    text = text.Left(at) + text.Middle(at + 1, INT32_MAX);
    // The search resumes behind the newline that was kept, so pairs are halved rather than whole
    // runs collapsed: four newlines in a row become two.
    from = at + 1;
  }
  if (text[0] == u'\n') text = text.Middle(1, INT32_MAX);
  if (text.Length() > 0 && text.GetLastChar() == u'\n') text = text.Left(text.Length() - 1);

  int fifth = 0;
  for (int i = 0; i < 5; ++i) {
    // The first search starts at 1, so a newline still standing at index 0 is not counted as the
    // end of a line.
    fifth = text.Find(u'\n', i == 0 ? 1 : fifth + 1);
    if (fifth < 0) return text;
  }
  if (text.Find(u'\n', fifth + 1) < 0) return text;
  const int last = text.FindLast(u'\n');
  // The tail begins with the last newline itself, which ends the line of the snip text.
  return text.Left(fifth + 1) + MsgSnip + text.Middle(last, INT32_MAX) + u"\n\n" +
         MsgSeeLogFile.Format(logFile.GetPath());
}

VStringVector VBuilder::GetEnvVars() {
  const VString orientation = GetOrientation();
  const VString platform = GetPlatform();
  const int dot = platform.FindLast(u'.');
  VString rotation(u"0");
  if (orientation == u"Rotated_90") rotation = u"90";
  if (orientation == u"Rotated_180") rotation = u"180";
  if (orientation == u"Rotated_270") rotation = u"270";
  const VString name = GetAppName();
  // The vector takes its entries from the front of values, so a size of 18 leaves out the last
  // one. Kova_ApplicationName must therefore stay last, and both sizes must follow when an entry
  // is added.
  VStringVector vars(name.Length() > 0 ? 19 : 18);
  const VString values[] = {
      u"Kova_Version=10.00",
      u"Kova_Profile=" + GetProfile(),
      u"Kova_Platform=" + platform,
      u"Kova_OutputDirectory=" + outputDir_,
      u"Kova_OutputSrcDirectory=" + srcDir_,
      u"Kova_OutputIncDirectory=" + incDir_,
      u"Kova_OutputResDirectory=" + resDir_,
      u"Kova_ProjectFile=" + GetProjectFile().GetPath(),
      u"Kova_ScreenOrientation=" + orientation,
      VString(u"Kova_ScreenSize=%0,%1").Format(VString::Int(GetScreenSize().x), VString::Int(GetScreenSize().y)),
      u"Kova_ColorFormat=" + (dot < 0 ? VString() : platform.Middle(dot + 1, INT32_MAX)),
      u"Kova_OutputFiles=" + Joined(outputFiles_),
      u"Kova_OutputSrcFiles=" + Joined(srcFiles_),
      u"Kova_OutputIncFiles=" + Joined(incFiles_),
      u"Kova_OutputResFiles=" + Joined(resFiles_),
      u"Kova_OutputFileNameExtension=" + srcExtension_,
      u"Kova_SurfaceRotation=" + rotation,
      u"Kova_InstallDirectory=" + VModule::GetExePath().GetPath(),
      u"Kova_ApplicationName=" + name,
  };
  for (int i = 0; i < vars.GetSize(); ++i) vars.Set(i, values[i]);
  return vars;
}

int VBuilder::PostProcess() {
  return Guarded([&] {
    if (postProcess_.Length() == 0) {
      LogSuccess(MsgDone, nullptr);
      return 1;
    }
    VPath where = VPath(GetProfile());
    where.Ascend(AttrPostProcess);
    // Builds a new locator on each call, so no two log entries share one. It points to the post
    // process attribute of the profile.
    auto locator = [&] { return VCursorLocator::New(where, VStringCursor()); };
    LogInformation(MsgLaunching.Format(postProcess_), locator());
    const VFile logFile(outputDir_, u"postprocess", u"log");
    try {
      // A program that prints nothing writes no log below, so an old file would otherwise pass for
      // the result of this run.
      if (logFile.Exists()) logFile.Delete();
      VString program, arguments;
      SplitCommand(postProcess_, program, arguments);
      const VFile projectFolder(GetProjectFile().GetDirectory());
      // The project folder wins over the executable path. If neither holds the program, the name
      // is used as written.
      VFile command = VFile(program).AbsoluteTo(projectFolder);
      if (!command.Exists()) command = VFile(program).AbsoluteTo(VModule::GetExePath());
      if (!command.Exists()) command = VFile(program);

      // Declared before the process, which keeps a pointer to it, so the stream is destroyed after
      // the process.
      VMemoryStream output(4096);
      VProcess process(command, arguments, GetEnvVars(), projectFolder, &output);
      // A stop of the build ends the program too.
      process.SetStopFlag(&break_);
      const int exitCode = process.Execute();
      if (output.GetSize() > 0) {
        VMemoryStream bytes;
        // Both the conversion and ReadString() further down read from the current position, hence
        // a rewind before each.
        output.SetPosition(0);
        VStream::Unicode2Ansi(bytes, output);
        VFileSaver::WriteData(logFile, bytes);
        output.SetPosition(0);
        LogInformation(ShortenOutput(output.ReadString(), logFile), nullptr);
      }
      if (exitCode == 0) {
        LogSuccess(MsgDone, nullptr);
        return 1;
      }
      // The message names the program as the profile wrote it, not the path found above, and puts
      // the extension back behind the bare file name.
      const VFile file(program);
      const VString extension = file.GetExtension();
      LogFatalError(MsgExitCode.Format(file.GetFileName() + (extension.Length() ? u"." + extension : VString()),
                                       VString::Int(exitCode)),
                    locator());
      return 0;
    } catch (const VException& e) {
      LogFatalError(e, locator());
      return 0;
    }
  });
}
