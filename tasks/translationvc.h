#pragma once
// The translation dialog of a task's subtitles. (Placeholder of the dialog's interface, filled in
// with the dialog itself.)

#include <QDialog>

class My_video_subORC;

class TranslationVC : public QDialog
{
    Q_OBJECT
public:
    explicit TranslationVC(QWidget *parent = nullptr);

    // Binds the dialog to its task (not owned). Called once, before the dialog is shown.
    void setTask(My_video_subORC *task);

signals:
    void leavingPage();
};
