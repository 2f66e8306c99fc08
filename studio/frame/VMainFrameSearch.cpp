// "Find in project": the search dialog, then the search itself, stepped by
// the progress dialog, into the log's search list.
#include "foundation/VLogSink.h"
#include "frame/VApplication.h"
#include "frame/VMainFrame.h"
#include "model/VPath.h"
#include "model/VStorage.h"
#include "projectdlg/VSearchDialog.h"
#include "shells/VSession.h"
#include "shells/VViews.h"

// Options and history are copied into the dialog and taken back only on OK, so cancelling it
// changes nothing.
void VMainFrame::FindInProject() {
  if (!storage_ || !session_) return;
  VSearchDialog dialog(this);
  for (int i = 0; i < 6; ++i) dialog.flags[i] = searchOptions_[i];
  dialog.history = searchHistory_;
  if (dialog.DoModal() != VDialog::IdOk) return;
  for (int i = 0; i < 6; ++i) searchOptions_[i] = dialog.flags[i];
  searchHistory_ = dialog.history;
  // Without an entry there is no pattern; the changed options are kept all the same.
  if (searchHistory_.GetSize() == 0) return;
  VWaitCursor wait;
  const VString pattern = searchHistory_.Get(0);
  // The root also remains the scope when the search is limited to the composer but no view is
  // active.
  VPath scope = VPath::Root;
  if (searchOptions_[VSearchDialog::LimitToComposer])
    if (VView* view = session_->GetActiveView()) scope = view->GetPath();
  const VSearchString text(pattern, searchOptions_[VSearchDialog::MatchCase],
                           searchOptions_[VSearchDialog::WholeWords], searchOptions_[VSearchDialog::WildCards]);
  VLogSink* log = VLogSink::TheLog;
  if (log) log->Clear(1);
  if (panels_.logBar) panels_.logBar->ShowSearchLog();
  VSearchContext* context = storage_->BeginSearch(text, scope, searchOptions_[VSearchDialog::IgnoreDescription],
                                                  searchOptions_[VSearchDialog::IgnoreFramework]);
  int result = VDialog::IdCancel;
  {
    // The inner block destroys the progress dialog, which was given the context, before EndSearch
    // receives that context.
    VSearchProgress progress(storage_.get(), context, this);
    result = progress.DoModal();
  }
  // Runs after a cancel and without a log too, so that each BeginSearch is matched by an
  // EndSearch.
  const int found = storage_->EndSearch(context);
  if (!log) return;
  // Tested first: a cancelled search is reported as aborted even if it had found something.
  if (result == VDialog::IdCancel)
    log->Add(new VLogWarning(VSearchProgress::MsgAborted.Format(pattern)), 1);
  else if (found > 0)
    log->Add(new VLogSuccess(VSearchProgress::MsgFound.Format(pattern, VString::Int(found))), 1);
  else
    log->Add(new VLogWarning(VSearchProgress::MsgNotFound.Format(pattern)), 1);
}
