#pragma once
#include <QString>

namespace cli {

// One line on stderr that each show() overwrites, on a terminal only: a
// script's stderr gets none of it. Blanks wipe what is left of a longer
// line before, rather than an escape sequence an old Windows console would
// print.
class ProgressLine
{
public:
    ~ProgressLine() { keep(); }
    void show(const QString &text);
    // Leaves the last text standing, and the next output below it.
    void keep();
    // Wipes it, so that the next output takes its place.
    void clear();

private:
    int width_ = 0; // of the text shown; 0 when none is
};

} // namespace cli
