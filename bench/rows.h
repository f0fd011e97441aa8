// The rows of the user benchmarks, each measured beside its floor in turns
// and reported to the table (measure.h).
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace userbench {

class ScratchFiles;

// Start-up to the first complete paint and its peak memory, the program
// against the bare dialog drawing with face, in the environment given.
void StartupRows(const std::string& label, const std::vector<std::string>& env, int reps,
                 const std::string& face);

// Drops of the two days on the real main window in this process, offscreen,
// with both triangles; the record the window shows after such a drop.
void DropRows(ScratchFiles& files, int reps, int* shownRecord);

// The intake of many names and of a sparse file, as the window fetches them.
void IntakeRows(ScratchFiles& files, int reps);

// On a private X desktop: start-up, a real drop from another program and
// drags of few and many names, the program against the bare dialog.
void DesktopRows(ScratchFiles& files, int reps, int shownRecord, const std::string& face);

// A drop of the names on the widget, as a file manager sends it.
void DropOn(QWidget* target, const std::vector<std::string>& names);

}  // namespace userbench
