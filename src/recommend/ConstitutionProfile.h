#pragma once
// The constitution profile V, P, K (0..10) of an examination: questionnaire sums of the
// examination record blended with rules on the participant's body measurements and with
// the spectral factors of the analysis.
#include "base/Messages.h"
#include "results/ConstitutionFactors.h"
#include "results/ParticipantCard.h"

#include <array>
#include <optional>
#include <string>

class TDB;
struct TExaminationResult;

// The profile of the examination ID. Frame: the spectral factors of the analysis of that
// examination, when there is one. Positions the examination cursor on the record. An
// unknown ID gives 0, 0, 0 and the message "GetVPK - Сеанс не найден: ..." through Messages.
TVPK GetVPK(TDB& Database, const std::string& ID, const TAnthropometry& Body,
            const std::string& Sex, const std::optional<TVPK>& Frame, TMessageSink& Messages);
// The blended profile of an analysed examination (its Profile, FactorOrder and Dominant):
// GetVPK of its examination record with its participant's values and its spectral factors.
// Run again when the markers, and so the factors, change.
void BlendProfile(TExaminationResult& Result, TMessageSink& Messages);

// "В", "П", "К" sorted by value, largest first; ties order К before П before В.
std::string FactorOrder(const TVPK& Profile);
// "V", "P" or "K"; ties favour V, then P.
std::string DominantFactor(const TVPK& Profile);
// Texts of the three points of the constitution chart ("Вата (астения),\r5.50" ...).
std::array<std::string, 3> ConstitutionPointTexts(const TVPK& Profile);
// Lifestyle document (RTF bytes) of a dominant factor: resource 3 for "V", 4 for "P", 5 for
// "K". Throws EResourceError when it cannot be read.
std::string LifestyleDocument(const std::string& Dominant);
