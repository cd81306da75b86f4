#pragma once
// A short confirmation in a message box that closes itself after two seconds (or earlier when the
// user presses OK). It is not modal and does not take the keyboard: the window under it keeps
// its keys. Returns at once; the box closes and deletes itself. GUI thread only.

#include <QString>

void showToast(const QString &text);
