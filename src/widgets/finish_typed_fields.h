#pragma once
// A confirming click or key (OK, a confirm, "save as default") over a form of typed number fields:
// before the form reads anything, the typing of each of its fields is finished by the one reading
// rule, so a text a field refuses is never confirmed, neither as the toolkit would read it nor as
// the value the refusal brought back.

class QWidget;

namespace tessaro {

// Finishes the typing of every rule field of `form`'s own window under `form` (a dialog opened
// over the form is not the form's), and stops at the first one that refuses its text or whose
// refusal is still in force: that field tells it once the confirm's click or key has ended and is
// given back (`select_typed_field`). Whether every field's text stands, so the confirm may go on.
// At most one field is being typed at a time, so the order the fields are met in decides nothing.
bool finish_typed_fields(QWidget& form);

// Gives the trader a field back for the next try: the tab page that holds it brought forward, the
// keyboard, and its text selected (a line edit's or a spin box's).
void select_typed_field(QWidget& field);

}  // namespace tessaro
