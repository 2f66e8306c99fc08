// The documentation and colour table commands and the colour statistic check.
#include <exception>

#include "docdlg/VClutDialogs.h"
#include "docdlg/VDocumentOpener.h"
#include "docdlg/VExtractDocDialog.h"
#include "foundation/VException.h"
#include "foundation/VLogSink.h"
#include "frame/VApplication.h"
#include "frame/VMainFrame.h"
#include "frame/VQtText.h"
#include "htmldoc/VHtmlBuilder.h"
#include "imaging/VColorStatistic.h"
#include "model/VStorage.h"

namespace {
// Holds autosave off for one run, whatever way it ends.
class VModalWork {
public:
  // Every path out of a function holding this object, an early return or an exception included,
  // reaches the destructor, so BeginModalWork and EndModalWork stay paired.
  explicit VModalWork(VMainFrame* frame) : frame_(frame) { frame_->BeginModalWork(); }
  ~VModalWork() { frame_->EndModalWork(); }
  // A copy would run EndModalWork a second time for one BeginModalWork.
  VModalWork(const VModalWork&) = delete;
  VModalWork& operator=(const VModalWork&) = delete;

private:
  VMainFrame* frame_;
};

// Without a log sink the message is dropped and no log item is allocated.
void LogFatal(const VString& message) {
  if (VLogSink::TheLog) VLogSink::TheLog->Add(new VLogFatalError(message), 0);
}

// Runs the work; what it throws goes to the log instead of the event loop.
template <class Work>
void Logging(Work work) {
  try {
    work();
  } catch (const VException& e) {
    LogFatal(e);
  } catch (const std::exception& e) {
    LogFatal(VString::FromUtf8(e.what()));
  }
}

// Offered while clutFile_ is empty. The path is relative, so GenerateClut resolves it against the
// project's folder.
const VString DefaultClutFile(u"./Clut.txt");
}  // namespace

// The dialog edits a copy of htmlOptions_, so cancelling leaves the kept options alone. Accepted
// options are stored before the build and therefore survive a failed one.
void VMainFrame::ExtractDocumentation() {
  if (!storage_) return;
  VExtractDocDialog dialog(this);
  dialog.options = htmlOptions_;
  dialog.unitNames = storage_->GetUnits();
  if (dialog.DoModal() != VDialog::IdOk) return;
  VWaitCursor wait;
  if (panels_.logBar) panels_.logBar->ShowMainLog();
  htmlOptions_ = dialog.options;
  StoreProjectAttrs();
  // The builder reads storage_, so an edit still pending in a control has to be written first.
  CommitEdits();
  // repaint() draws at once; update() would wait for the event loop, which the build holds up.
  repaint();
  VModalWork work(this);
  Logging([this] {
    VHtmlBuilder builder(storage_.get(), &htmlOptions_, VString(), VLogSink::TheLog);
    if (builder.Build()) OpenDocumentation(builder.GetDestination(), builder.GetDestDir(), VLogSink::TheLog);
  });
}

void VMainFrame::GenerateClut() {
  if (!storage_) return;
  VGenerateClutDialog dialog(this);
  dialog.userColors = clutUserColors_;
  dialog.reserved = clutReserved_;
  dialog.strategy = clutStrategy_;
  // The strategy and numbers go into the dialog as they are; only an empty file name is replaced.
  dialog.clutFile = clutFile_.Length() > 0 ? clutFile_ : DefaultClutFile;
  if (dialog.DoModal() != VDialog::IdOk) return;
  if (panels_.logBar) panels_.logBar->ShowMainLog();
  clutUserColors_ = dialog.userColors;
  clutReserved_ = dialog.reserved;
  clutStrategy_ = dialog.strategy;
  clutFile_ = dialog.clutFile;
  StoreProjectAttrs();
  const VFile folder(storage_->GetProjectFile().GetDirectory());
  const VFile statistic = VColorStatistic::ColorStatisticFile.AbsoluteTo(folder);
  const VFile clut = VFile(clutFile_).AbsoluteTo(folder);
  VModalWork work(this);
  Logging([&] {
    VGenerateClutProgress progress(statistic, clut, clutStrategy_, clutReserved_, clutUserColors_, VLogSink::TheLog,
                                   this);
    progress.DoModal();
  });
}

// True means the caller may go on: there is no statistic file, the user resumes with it, or it was
// deleted. No project, a failed deletion or any other dialog result gives false.
bool VMainFrame::PrepareColorStatistic() {
  if (!storage_) return false;
  const VFile file =
      VColorStatistic::ColorStatisticFile.AbsoluteTo(VFile(storage_->GetProjectFile().GetDirectory()));
  if (!file.Exists()) return true;
  VDiscardColorStatistic ask(this);
  switch (ask.DoModal()) {
    case VDiscardColorStatistic::IdResume:
      return true;
    case VDiscardColorStatistic::IdDiscard:
      try {
        file.Delete();
        return true;
      } catch (const VException& e) {
        LogFatal(e.GetSentence());
        return false;
      }
    default:
      return false;
  }
}
