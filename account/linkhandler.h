#pragma once
// Opens the link of the label it watches in the browser on a left press, and keeps the press
// from the label. GUI thread only.

#include <QObject>

class LinkHandler : public QObject
{
    Q_OBJECT
public:
    explicit LinkHandler(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
