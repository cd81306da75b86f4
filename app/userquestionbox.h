#pragma once
// The program's answer to the recognition core's questions (core/userquestion.h): a modal
// warning box without parent whose two buttons carry the question's labels; the first opens
// the settings at the question's page.

struct UserQuestion;

namespace Quorvin {

// GUI thread. Shows the question and waits for the answer; true when it was accepted (the settings
// page has then been asked for).
bool showUserQuestionBox(const UserQuestion &question);

// Makes showUserQuestionBox the handler of every question of the recognition core, and the
// settings window (openSettingsTab) the opener of settings pages asked for below the shell.
void installUserQuestionBox();

}  // namespace Quorvin
