#pragma once
// A database with one participant and one 24-hour examination, as a Holter import brings
// it: RR.bfd with about 106,000 beats (the beats of analysis/make_hour_rr.py: respiratory,
// Mayer and slow waves around 800 ms, fixed noise, an ectopic beat now and then) and ECG.bfd
// with 44,236,800 samples at 512 samples/s, an R wave at every beat. About 355 MB on disk.
#include <string>

// Writes the database under Dir (its "DATA" folder) and returns the examination's ID.
std::string WriteDayDatabase(const std::string& Dir);
