#pragma once
// What a page that follows the selected examination is told, and in which form. The
// selection chain of the main window tells it; the pages (recommendations, conclusion)
// only listen, so they depend on this interface and not on the chain.
#include "recommend/ConstitutionProfile.h"

#include <string>

// The examination the pages show.
struct TSelectedExamination {
  std::string ExamID;       // "" when none
  bool Complete = false;    // Status "1"
  TVPK Profile;             // blended constitution profile
  std::string FactorOrder;  // "ВПК", ...
  std::string Dominant;     // "V", "P" or "K"
  std::string MeridianText; // ";101=25;..." of the results view
  std::string Sex;          // the card's sex used for the profile
};

// A page that follows the selected examination. Observers are told in the order they were
// added, which is the order the pages are refreshed in.
class TSelectionObserver {
public:
  virtual ~TSelectionObserver() = default;
  // The focus leaves ExamID: save what belongs to it (the conclusion document).
  virtual void LeavingExamination(const std::string& /*ExamID*/) {}
  // A new examination is selected, or the same one again after a change of sex
  // (SexChange true: the visible page must stay).
  virtual void ExaminationSelected(const TSelectedExamination& /*Exam*/, bool /*SexChange*/) {}
  // The examination's folder moved with its participant.
  virtual void ExaminationRenamed(const std::string& /*OldID*/, const std::string& /*NewID*/) {}
  // The examination is gone or nothing is selected.
  virtual void SelectionCleared() {}
};
