#pragma once
// The start of every benchmark program that paints or opens windows: Qt on the offscreen
// platform, numbers in the "C" locale (Qt's application object switches the C library to the
// user's locale, and the program's number texts must not follow it), then Google Benchmark
// with its command-line arguments.
#include <functional>

// The application object: a QApplication for windows, a QGuiApplication for painting only.
enum class TQtApp { Widgets, Painting };

// The whole main(): returns its exit code (1 for an unknown argument or a failed Setup).
// Setup runs once the application exists, before the benchmarks (false: the program ends
// with 1); Cleanup runs after them (removing what Setup made).
int RunQtBenchmarks(int argc, char** argv, TQtApp Kind, const std::function<bool()>& Setup = {},
                    const std::function<void()>& Cleanup = {});
