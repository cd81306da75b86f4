#pragma once
// Answers the windows' message boxes and file dialogs in a test and keeps every request.
// Answers are given per kind: a queue of paths for the file dialogs, a function for messages.

#include <QList>
#include <QPointer>
#include <QWidget>
#include <QDir>
#include <QCoreApplication>

#include <functional>

#include "widgets/userdialogs.h"
#include "screenshot.h"

class DialogRecorder
{
public:
    DialogRecorder()
    {
        Quorvin::setDialogHandler([this](const Quorvin::DialogRequest &r) {
            requests.append(r);
            Quorvin::DialogAnswer a;
            switch (r.kind) {
            case Quorvin::DialogRequest::Message:
                if (onMessage)
                    a = onMessage(r);
                else
                    a.button = QMessageBox::Yes;
                break;
            case Quorvin::DialogRequest::OpenUrl: break;
            default:
                if (!paths.isEmpty())
                    a.paths = paths.takeFirst();
                break;
            }
            return a;
        });
    }
    ~DialogRecorder() { Quorvin::setDialogHandler({}); }

    QList<Quorvin::DialogRequest> ofKind(Quorvin::DialogRequest::Kind kind) const
    {
        QList<Quorvin::DialogRequest> found;
        for (const Quorvin::DialogRequest &r : requests)
            if (r.kind == kind)
                found.append(r);
        return found;
    }
    QList<Quorvin::DialogRequest> messages() const { return ofKind(Quorvin::DialogRequest::Message); }
    // Messages whose title or text contains `part`.
    int countMessages(const QString &part) const
    {
        int n = 0;
        for (const Quorvin::DialogRequest &r : messages())
            n += r.title.contains(part) || r.text.contains(part);
        return n;
    }

    QList<Quorvin::DialogRequest> requests;
    QList<QStringList> paths;  // answers of the file dialogs, in order; cancel when empty
    std::function<Quorvin::DialogAnswer(const Quorvin::DialogRequest &)> onMessage;
};
