/*
 * Looks up the child widgets of one subtitle row once, at construction, and keeps plain pointers
 * to them for the tests to read and drive. `findChild` searches the whole subtree and gives null
 * when no child has that type and name, so any field may be null. The pointers are not owned and
 * stop being valid when the row is destroyed.
 */
#pragma once
// The widgets of one subtitle row, found by their object names (as a user's tools would see them).

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "subtitleeditor/srt_qtextedit.h"
#include "subtitleeditor/srtcustomitem.h"

struct SrtRowParts
{
    // `row` is dereferenced for each lookup, so it must not be null.
    explicit SrtRowParts(QWidget *row)
        : lineEdit(row->findChild<QLineEdit *>("lineEdit"))
        , lineEdit_2(row->findChild<QLineEdit *>("lineEdit_2"))
        , textEdit(row->findChild<SRT_QTextEdit *>("textEdit"))
        , textEdit_2(row->findChild<SRT_QTextEdit *>("textEdit_2"))
        , index_label(row->findChild<QLabel *>("index_label"))
        , label(row->findChild<QLabel *>("label"))
        , seektoolButton(row->findChild<QToolButton *>("seektoolButton"))
        , addpushButton(row->findChild<QPushButton *>("addpushButton"))
        , delpushButton(row->findChild<QPushButton *>("delpushButton"))
    {
    }
    QLineEdit *lineEdit;
    QLineEdit *lineEdit_2;
    SRT_QTextEdit *textEdit;
    SRT_QTextEdit *textEdit_2;
    QLabel *index_label;
    QLabel *label;
    QToolButton *seektoolButton;
    QPushButton *addpushButton;
    QPushButton *delpushButton;
};
