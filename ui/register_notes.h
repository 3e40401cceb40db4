#pragma once

class QWidget;

namespace form {

// The notes of the rows the register table describes, filled in from it:
// the unit of a reading, the span of an offset ("#0.00"), the rates the
// baud rate takes. The form holds each note's words with %1 (and %2) where
// the table's part goes, in the language it was set up in.
void fillRegisterNotes(QWidget &form);

} // namespace form
