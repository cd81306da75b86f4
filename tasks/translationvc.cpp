/*
 * Builds the dialog as a plain QDialog under its parent; setTask keeps nothing.
 */
#include "tasks/translationvc.h"

TranslationVC::TranslationVC(QWidget *parent)
    : QDialog(parent)
{
}

void TranslationVC::setTask(My_video_subORC *task)
{
    Q_UNUSED(task);
}
