#pragma once
// The program's answer to the recognition core's questions (core/userquestion.h): a modal
// warning box without parent whose Ok and Cancel buttons carry the question's labels; Ok opens
// the settings at the question's page.

struct UserQuestion;

namespace Quorvin {

// GUI thread. Shows the question and waits for the answer; true when Ok was pressed (the settings
// page has then been asked for).
bool showUserQuestionBox(const UserQuestion &question);

// Makes showUserQuestionBox the handler of every question of the recognition core.
void installUserQuestionBox();

}  // namespace Quorvin
