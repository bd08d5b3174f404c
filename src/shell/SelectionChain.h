#pragma once
// Selecting an examination, the central event of the main window, without any window: the
// examination being left is saved, the results view loads and analyses the new one, the
// constitution profile is computed, and every page that depends on the examination is told
// in a fixed order. The main window's lists only report which examination the focus leaves
// and which it moves to; the pages register as observers.
#include "recommend/ConstitutionProfile.h"
#include "recommend/SelectionObserver.h"
#include "store/Data.h"

#include <functional>
#include <string>
#include <vector>

class TDB;
class TMessageSink;

// What the chain needs of the results view (the results frame of the main window, or a plain
// analysis where there is no window).
class TResultsView {
public:
  virtual ~TResultsView() = default;
  // Gives the view the chance to save its edits of the examination shown. False only when
  // the user cancelled (possible only with CanCancel).
  virtual bool SaveChanges(bool ShowMessage, bool CanCancel) = 0;
  // Loads and analyses an examination ("" empties the view). The same ID does nothing. The
  // analysis may finish later (Analysing): the view's owner then calls AnalysisArrived.
  virtual void SetSessionID(const std::string& ID) = 0;
  // An analysis of the examination shown is still running; its results are not there yet.
  virtual bool Analysing() const { return false; }
  // The view's examination ID ("" when none).
  virtual std::string SessionID() const = 0;
  // Forgets unsaved edits without writing them (the examination was deleted).
  virtual void DiscardChanges() = 0;
  // The examination's folder moved (its participant was renamed): same examination, new ID.
  virtual void FolderRenamed(const std::string& OldID, const std::string& NewID) = 0;
  // Spectral factors of the analysis; nothing when the view holds no analysis.
  virtual std::optional<TVPK> Factors() const = 0;
  virtual std::string GetMeridiansStr() const = 0;
  virtual void AtlasSetParams(const std::string& Sex, const std::string& Age) = 0;
  // The participant's automatic exclusion changed: the markers shown are classified again
  // (the practitioner's own exclusions kept), analysed with the matching options, and count
  // as changed so that saving stores them.
  virtual void SetAutoExclude(bool On) = 0;
};

// The participant as the card shows it now (possibly not yet saved).
struct TCardValues {
  std::string Sex; // "M", "W" or empty
  std::string Age;
  TAnthropometry Body;
};

class TExaminationSelection {
public:
  TExaminationSelection(TDB& Database, TMessageSink& Messages);

  void SetResultsView(TResultsView* View) { FResults = View; }
  TResultsView* ResultsView() const { return FResults; }
  void AddObserver(TSelectionObserver* Observer);
  void RemoveObserver(TSelectionObserver* Observer);
  // The card's current values (sex, age, body) for the profile; unset: read from the
  // participant's record.
  std::function<TCardValues()> CardValues;

  // The focus of the examination list moves from Old to New (either may be null). Runs the
  // whole chain: save the one left, load, profile, pages.
  void FocusChanging(const TSeanceData* Old, const TSeanceData* New);
  // Runs the chain again for Exam with the visible page kept (a change of sex).
  void Reselect(const TSeanceData& Exam);
  // The results view re-analysed the same examination (a marker edit): the profile and the
  // pages follow, the visible page stays.
  void ResultsChanged();
  // The results view's analysis arrived, whether of a load or of an edit. A load's results
  // finish the chain that selected the examination (the profile, then the pages, as if the
  // load had run at once); an edit's results are ResultsChanged. Results of an examination
  // that is no longer the selected one are not told.
  void AnalysisArrived();
  // The chain is waiting for the results view's analysis before it tells the pages.
  bool Awaiting() const { return FAwaiting; }
  // Saves everything pending for the examination shown (before a list is refilled, and at
  // close). False only when the user cancelled (CanCancel).
  bool SaveAll(bool CanCancel = false);
  // The examination (or every examination of the participant) with an ID that starts with
  // Prefix was deleted: its pending edits are dropped, the pages emptied, and nothing is
  // saved for it until ClearForgotten (called once the lists were refilled).
  void Forget(const std::string& Prefix);
  void ClearForgotten() { FForgotten.clear(); }
  // Every examination ID under OldPrefix moved to NewPrefix (a participant folder renamed).
  void PrefixRenamed(const std::string& OldPrefix, const std::string& NewPrefix);
  // Nothing selected: the results view and the pages are emptied.
  void Clear();

  const TSelectedExamination& Current() const { return FCurrent; }
  bool IsSexChanged() const { return FSexChange; }

private:
  void Load(const TSeanceData& Exam, bool SexChange);
  void Publish(bool SexChange);
  TCardValues CurrentCard(const std::string& ExamID);

  TDB& FDB;
  TMessageSink& FMessages;
  TResultsView* FResults = nullptr;
  std::vector<TSelectionObserver*> FObservers;
  TSelectedExamination FCurrent;
  bool FSexChange = false;
  bool FAwaiting = false;          // the load's analysis is still out
  bool FAwaitingSexChange = false; // ... and the chain it ends was a change of sex
  bool FInLoad = false;            // inside the view's SetSessionID
  std::string FForgotten;
  bool IsForgotten(const std::string& ID) const;
};
