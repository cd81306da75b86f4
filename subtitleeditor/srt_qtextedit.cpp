#include "subtitleeditor/srt_qtextedit.h"

#include <QKeyEvent>

SRT_QTextEdit::SRT_QTextEdit(QWidget *parent)
    : QTextEdit(parent)
{
    // Subtitle text is plain text: pasted or dropped rich text comes in as its plain text.
    setAcceptRichText(false);
}

void SRT_QTextEdit::keyPressEvent(QKeyEvent *event)
{
    // Ctrl (alone) + Up and Tab go to QWidget's handler, which hands them on to the parents:
    // Ctrl+Up reaches the list as a move up, Tab moves the focus.
    if ((event->key() == Qt::Key_Up && event->modifiers() == Qt::ControlModifier)
        || event->key() == Qt::Key_Tab) {
        QWidget::keyPressEvent(event);
        return;
    }
    QTextEdit::keyPressEvent(event);
}
