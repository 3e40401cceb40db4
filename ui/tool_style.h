#pragma once

// Gives the whole application the look the form is measured for: the classic
// "Windows" style. main() and the layout tests both call it, so the tests
// measure captions with the frames and margins the tool really draws.
void useToolStyle();
