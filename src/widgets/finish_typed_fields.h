#pragma once
// A confirming click or key (OK, a confirm, "save as default") over a form of typed number fields:
// before the form reads anything, the typing of each of its fields is finished by the one reading
// rule, so a text a field refuses is never confirmed, neither as the toolkit would read it nor as
// the value the refusal brought back.

class QWidget;

namespace tessaro {

// Finishes the typing of every rule field of `form`'s own window under `form`, in the order they
// were made (a dialog opened over the form is not the form's), and stops at
// the first one that refuses its text: that field, which has told its refusal, gets the focus with
// its text selected. Whether every field's text stands, so the confirm may go on.
bool finish_typed_fields(QWidget& form);

}  // namespace tessaro
