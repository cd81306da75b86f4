#pragma once
// The text fields of a subtitle row. Ctrl+Up and Tab are passed on to the parent widgets: Ctrl+Up
// reaches the list and moves its current row up, Tab moves the focus instead of inserting a tab.

#include <QTextEdit>

class SRT_QTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit SRT_QTextEdit(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
